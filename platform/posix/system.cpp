// POSIX backend of the process-level services.
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/message_log.h"
#include "platform/posix/machine.h"
#include "platform/posix/process.h"
#include "platform/posix/registry_store.h"
#include "platform/w_string.h"
#include "platform/w_system.h"

uint32_t W_GetTicks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

const char* W_GetCommandLine() { return kv_posix::CommandLine().c_str(); }

// Linux opens no critical-error dialogs.
void W_SetQuietCriticalErrors() {}

namespace {
// No desktop to show a box on: the message goes to standard error and the first button answers.
int ShowOnTerminal(const std::string& text, const std::string& caption, uint32_t flags) {
  if (!W_iQuietMessage(text, caption)) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return W_iFirstButton(flags);
}
}  // namespace

int W_MessageBox(const char* text, const char* caption, uint32_t flags) {
  return ShowOnTerminal(W_iUtf8(text), W_iUtf8(caption), flags);
}

int W_MessageBoxW(const W_WChar* text, const W_WChar* caption, uint32_t flags) {
  return ShowOnTerminal(W_iUtf8(text), W_iUtf8(caption), flags);
}

void W_ShowUsage(const char* text, const char*) {
  std::fputs(text ? text : "", stdout);
  std::fflush(stdout);
}

void W_GetLocalTime(W_SystemTime* time) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  *time = W_SystemTime{static_cast<uint16_t>(local.tm_year + 1900),
                       static_cast<uint16_t>(local.tm_mon + 1),
                       static_cast<uint16_t>(local.tm_wday),
                       static_cast<uint16_t>(local.tm_mday),
                       static_cast<uint16_t>(local.tm_hour),
                       static_cast<uint16_t>(local.tm_min),
                       static_cast<uint16_t>(local.tm_sec),
                       static_cast<uint16_t>(now.tv_nsec / 1000000)};
}

// This backend plays a Windows of the NT family (Windows XP), the family whose behaviour the
// system chooses where the two differ.
W_Result W_GetVersion(W_VersionInfo* info) {
  if (!info) return W_ERR_GENERAL;
  *info = W_VersionInfo{5, 1, 2600, W_PLATFORM_NT, ""};
  return W_OK;
}

namespace {
// A folder of drive C: (made when missing) as a Windows path.
int MachineDirectory(char* dst, size_t capacity, const char* hostBelowDriveC,
                     const char* windowsPath) {
  kv_posix::MakeDirectories(kv_posix::MachineFolder() + "/drive_c/" + hostBelowDriveC);
  const int n = dst ? W_StrCopyN(dst, capacity, windowsPath) : -1;
  if (n < 0 && dst && capacity) dst[0] = 0;
  return n < 0 ? 0 : n;
}
}  // namespace

int W_GetTempPath(char* dst, size_t capacity) {
  return MachineDirectory(dst, capacity, "windows/temp", "C:\\windows\\temp\\");
}

int W_GetSystemDirectory(char* dst, size_t capacity) {
  return MachineDirectory(dst, capacity, "windows/system32", "C:\\windows\\system32");
}

// Recorded where Windows records it, as a pair (name, empty new name) in the pending file rename
// operations. Nothing here acts on the record: Linux lets a program delete its files while they
// are open, so there is nothing left to delete at a restart.
W_Result W_DeleteAtRestart(const char* path) {
  char full[W_MAX_PATH];
  if (!path || !W_GetFullPath(full, sizeof full, path)) return W_ERR_GENERAL;
  const std::string entry = std::string("\\??\\") + full;
  return kv_posix::RegTransact(true, [&](kv_posix::RegHive& hive, bool* changed) {
    kv_posix::RegKey& key = hive.MakeKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    const std::string name = "PendingFileRenameOperations";
    kv_posix::RegValue* value = key.FindValue(name);
    if (!value) value = &key.SetValue(kv_posix::RegValue{name, kv_posix::REG_TYPE_MULTI_SZ, ""});
    // A list of strings, each with its terminator, and one more terminator at the end.
    std::string& data = value->data;
    if (!data.empty() && data.back() == '\0') data.pop_back();
    data += entry;
    data += std::string(3, '\0');
    value->type = kv_posix::REG_TYPE_MULTI_SZ;
    *changed = true;
    return W_OK;
  });
}

void* W_ReserveMemory(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* base = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return base == MAP_FAILED ? nullptr : base;
}

W_Result W_CommitMemory(void* address, size_t bytes) {
  if (!address) return W_ERR_MEMORY;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + bytes + page - 1) & ~(page - 1);
  return mprotect(reinterpret_cast<void*>(start), end - start, PROT_READ | PROT_WRITE) == 0
             ? W_OK
             : W_ERR_MEMORY;
}

void W_ReleaseMemory(void* base, size_t reservedBytes) {
  if (base) munmap(base, reservedBytes);
}

unsigned W_UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? unsigned(online) : 1;
}

// The helper is a Windows library; no Linux host has it, so the wizard offers what replaces it.
int INST_HasNatHelper() { return 0; }
