// POSIX backend of special folders and shell links. The folders lie where Wine puts them in a
// prefix, below the machine's drive C:, so a machine folder and a Wine prefix look alike; links
// are written as Windows shortcut files.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/posix/link_file.h"
#include "platform/posix/machine.h"
#include "platform/w_file.h"
#include "platform/w_shell.h"
#include "platform/w_string.h"

namespace {

// The user's folder is named by the login name, as Wine names it.
std::string UserName() {
  if (const passwd* user = getpwuid(getuid()); user && user->pw_name && *user->pw_name) return user->pw_name;
  if (const char* name = std::getenv("USER"); name && *name) return name;
  return "user";
}

// The Windows path of a special folder; empty for one this machine does not have.
std::string FolderPath(int folder) {
  const std::string profile = "C:\\users\\" + UserName();
  switch (folder) {
    case W_FOLDER_DESKTOP: return profile + "\\Desktop";
    case W_FOLDER_PROGRAMS: return profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
    case W_FOLDER_PROGRAM_FILES: return "C:\\Program Files";
    default: return {};
  }
}

kv_posix::LinkTargetInfo TargetInfo(const std::string& fullTarget) {
  W_FindData found{};
  const W_Handle find = W_FindFirst(fullTarget.c_str(), &found);
  if (!find) return {};
  W_FindClose(find);
  return {found.attributes, found.lastWriteTime, static_cast<uint32_t>(found.size)};
}

}  // namespace

// Nothing here needs COM; the calls only keep the two backends' start-up the same.
W_Result W_ComInit() { return W_OK; }
void W_ComExit() {}

int W_GetSpecialFolder(int folder, char* dst, size_t capacity) {
  if (!dst || capacity == 0) return 0;
  dst[0] = 0;
  const std::string path = FolderPath(folder);
  std::string host;
  if (path.empty() || !kv_posix::HostPath(path, &host)) return 0;
  // A fresh machine has its folders from the start, as a fresh Windows has.
  kv_posix::MakeDirectories(host);
  const int length = W_StrCopyN(dst, capacity, path.c_str());
  if (length < 0) dst[0] = 0;
  return length < 0 ? 0 : length;
}

int W_GetSpecialFolderW(int folder, W_WChar* dst, size_t capacity) {
  if (!dst || capacity == 0) return 0;
  dst[0] = 0;
  char narrow[W_MAX_PATH];
  if (W_GetSpecialFolder(folder, narrow, sizeof narrow) <= 0) return 0;
  const std::u16string wide = kv_posix::HostToWide(narrow);
  if (wide.size() >= capacity) return 0;
  std::copy(wide.begin(), wide.end(), dst);
  dst[wide.size()] = 0;
  return static_cast<int>(wide.size());
}

// Narrow names are UTF-8 here, so a wide name is that name.
W_Result W_CreateShellLinkW(const W_WChar* linkPath, const W_ShellLink* link) {
  return linkPath ? W_CreateShellLink(kv_posix::WideToHost(linkPath).c_str(), link) : W_ERR_PARAM;
}

W_Result W_CreateShellLink(const char* linkPath, const W_ShellLink* link) {
  if (!linkPath || !link || !link->target) return W_ERR_PARAM;
  char fullLink[W_MAX_PATH], fullTarget[W_MAX_PATH], folder[W_MAX_PATH];
  if (!W_GetFullPath(fullLink, sizeof fullLink, linkPath) ||
      !W_GetFullPath(fullTarget, sizeof fullTarget, link->target))
    return W_ERR_GENERAL;
  W_GetPath(folder, sizeof folder, fullLink);
  const std::string bytes = kv_posix::ShellLinkBytes(*link, fullTarget, folder, TargetInfo(fullTarget));
  const W_Handle file = W_FileCreate(fullLink);
  if (!file) return W_ERR_GENERAL;
  const W_Result written = W_FileWrite(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  W_FileClose(file);
  if (written != W_OK) W_FileDelete(fullLink);
  return written == W_OK ? W_OK : W_ERR_GENERAL;
}

// The host window of this backend drains its own queue in the GUI library.
int W_DrainWindowMessages(uintptr_t) { return 0; }
