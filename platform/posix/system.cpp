// POSIX backend of the process-level services.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/message_log.h"
#include "platform/posix/machine.h"
#include "platform/posix/process.h"
#include "platform/w_string.h"
#include "platform/w_system.h"

uint32_t W_GetTicks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

const char* W_GetCommandLine() { return kv_posix::CommandLine().c_str(); }

int W_GetCurrentDirectory(char* dst, size_t capacity) {
  char host[4096];
  if (!getcwd(host, sizeof host)) return 0;
  std::string path = kv_posix::HostToWindowsPath(host);
  // GetCurrentDirectory keeps the backslash only for a drive's root.
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  const int n = W_StrCopyN(dst, capacity, path.c_str());
  return n < 0 ? 0 : n;
}

// Linux opens no critical-error dialogs.
void W_SetQuietCriticalErrors() {}

namespace {
// No desktop to show a box on: the message goes to standard error and the first button answers.
int ShowOnTerminal(const std::string& text, const std::string& caption, uint32_t flags) {
  if (!W_iLogMessage(text, caption)) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return W_iFirstButton(flags);
}
}  // namespace

int W_MessageBox(const char* text, const char* caption, uint32_t flags) {
  return ShowOnTerminal(W_iUtf8(text), W_iUtf8(caption), flags);
}

int W_MessageBoxW(const W_WChar* text, const W_WChar* caption, uint32_t flags) {
  return ShowOnTerminal(W_iUtf8(text), W_iUtf8(caption), flags);
}

// The Linux host window records nothing a second process could find yet.
int W_ActivateWindowOfClass(const char*) { return 0; }

void W_WaitForInput(uint32_t milliseconds) { usleep(milliseconds * 1000u); }
