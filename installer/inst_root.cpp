// The one folder an installation's copy and removal work in, and the texts of the medium that
// name things inside it. Whatever a medium or the registry says, removal must never be aimed at
// a drive, the system's folders or a folder that holds them.
#include <cstring>
#include <string>

#include "installer/inst_installation.h"
#include "installer/inst_record.h"
#include "platform/w_file.h"
#include "platform/w_shell.h"
#include "platform/w_string.h"
#include "platform/w_system.h"
#include "textdb/ml_text.h"

namespace {

std::string iUpper(std::string text) {
  W_StrUpper(text.data());
  return text;
}

// Without a final backslash, except a drive's root ("C:\").
std::string iWithoutFinalBackslash(std::string path) {
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

// 1 when `folder` is `root` or lies below it (both upper case, without final backslash).
bool iIsAtOrBelow(const std::string& folder, const std::string& root) {
  if (folder.compare(0, root.size(), root) != 0) return false;
  return folder.size() == root.size() || folder[root.size()] == '\\' || root.back() == '\\';
}

// The folders no installation may be, or hold: the system's own and the player's.
std::vector<std::string> iProtectedFolders() {
  std::vector<std::string> folders;
  char path[W_MAX_PATH];
  for (int folder : {W_FOLDER_DESKTOP, W_FOLDER_PROGRAMS, W_FOLDER_PROGRAM_FILES})
    if (W_GetSpecialFolder(folder, path, sizeof path) > 0) folders.push_back(path);
  if (W_GetSystemDirectory(path, sizeof path) > 0) {
    folders.push_back(path);
    char windows[W_MAX_PATH];
    if (W_GetPath(windows, sizeof windows, path) > 0) folders.push_back(windows);  // its parent
  }
  char full[W_MAX_PATH];
  for (std::string& folder : folders)
    folder = iUpper(iWithoutFinalBackslash(W_GetFullPath(full, sizeof full, folder.c_str()) > 0 ? full : folder));
  return folders;
}

}  // namespace

int INST_InstallationRoot(const char* dir, char* out, size_t capacity) {
  if (!dir || !out || capacity == 0) return 0;
  out[0] = 0;
  // Only a drive's path is an installation's: no share, device or verbatim form.
  const size_t length = std::strlen(dir);
  if (length < 3 || length >= W_MAX_PATH || !((dir[0] | 0x20) >= 'a' && (dir[0] | 0x20) <= 'z') || dir[1] != ':' ||
      dir[2] != '\\')
    return 0;
  char full[W_MAX_PATH];
  if (W_GetFullPath(full, sizeof full, dir) <= 0) return 0;
  const std::string root = iWithoutFinalBackslash(full);
  if (root.size() <= 3) return 0;  // "C:\." and "C:\x\.." are the drive itself
  // What is left must read as it is: every component a name of its own.
  if (!INST_IsSafeName(root.c_str() + 3)) return 0;
  const std::string upper = iUpper(root);
  for (const std::string& folder : iProtectedFolders())
    if (iIsAtOrBelow(folder, upper)) return 0;
  return W_StrCopyN(out, capacity, root.c_str()) >= 0 ? 1 : 0;
}

unsigned INST_UnsafeNameText() {
  // An unset slot reads as slot 1000's text, which names nothing. 404 may be empty (the picked
  // folder itself); the others stand for files inside the folder.
  for (unsigned slot : {400u, 404u, 407u, 415u}) {
    const char* text = ML_IsSet(slot) ? ML_GetString(slot) : nullptr;
    if (text && *text && !INST_IsSafeName(text)) return slot;
  }
  return 0;
}
