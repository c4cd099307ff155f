// Shell links on the desktop and in the Start menu, and the folders they and the installation go
// to, as the system names them.
#include <cstring>
#include <string>

#include "installer/inst_internal.h"
#include "installer/inst_link_name.h"
#include "installer/inst_temp.h"
#include "platform/w_file.h"
#include "platform/w_shell.h"
#include "platform/w_string.h"
#include "platform/w_system.h"

namespace {

// "<special folder>\<name>"; false when the system does not name the folder or it does not fit.
bool FolderEntry(int folder, const char* name, char* out, size_t capacity) {
  // Each failure is one false: a null argument, a folder the system does not name, or a result too
  // long for `out`. A null folder name passed to INST_ProgramsLink is caught here too.
  if (!name || !out || capacity == 0) return false;
  char path[W_MAX_PATH];
  const int length = W_GetSpecialFolder(folder, path, sizeof path);
  if (length <= 0) return false;
  // A drive's root already ends in a backslash, other folders do not: "D:\" and "Game" give
  // "D:\Game", "C:\Desktop" and "Game" give "C:\Desktop\Game".
  const char* separator = path[length - 1] == '\\' ? "" : "\\";
  return W_Format(out, capacity, "%s%s%s", path, separator, name) >= 0;
}

// The same with wide names.
bool FolderEntryW(int folder, const W_WChar* name, std::u16string* out) {
  // On failure `*out` keeps what it held. Unlike FolderEntry this sets no limit on the joined
  // length; INST_CreateLinkW checks it before a link is made.
  if (!name || !out) return false;
  W_WChar path[W_MAX_PATH];
  const int length = W_GetSpecialFolderW(folder, path, W_MAX_PATH);
  if (length <= 0) return false;
  *out = path;
  if (path[length - 1] != u'\\') *out += u'\\';
  *out += name;
  return true;
}

// A path, not a web address or another scheme's name: no colon past the drive.
bool IsPath(const char* target) {
  const char* colon = std::strrchr(target, ':');
  return target[0] && (!colon || colon == target + 1);
}

// The address goes in unchecked, so the caller must have passed it through INST_IsWebAddress,
// which refuses control characters; a line break in it would start a line of its own.
std::string InternetShortcut(const char* address, const char* iconLocation, int iconIndex) {
  std::string text = "[InternetShortcut]\r\nURL=" + std::string(address) + "\r\n";
  // An icon path with a line break would start a line of its own.
  if (iconLocation && *iconLocation && !std::strpbrk(iconLocation, "\r\n"))
    text += "IconFile=" + std::string(iconLocation) + "\r\nIconIndex=" + std::to_string(iconIndex) + "\r\n";
  return text;
}

// A shortcut that could not be written whole is deleted again, so no half-written file stays
// behind. The handle is closed first because Windows may refuse to delete a file that is still
// open.
bool WriteNewFile(const W_WChar* path, const std::string& bytes) {
  const W_Handle file = W_FileCreateW(path);
  if (!file) return false;
  const bool written = W_FileWrite(file, bytes.data(), static_cast<uint32_t>(bytes.size())) == W_OK;
  W_FileClose(file);
  if (!written) W_FileDeleteW(path);
  return written;
}

}  // namespace

// The target alone picks the kind of link; the ending of `linkPath` is not looked at. Names from
// INST_LinkFileName agree with it, since both ask INST_IsWebAddress. An Internet shortcut takes
// only the address and the icon: description, working directory and arguments are dropped.
int INST_CreateLinkW(const W_WChar* linkPath, const char* target, const char* description,
                     const char* workingDirectory, const char* iconLocation, int iconIndex,
                     const char* arguments) {
  // The length must stay below W_MAX_PATH, which leaves room for the final zero.
  if (!linkPath || !target || W_WStrLen(linkPath) >= static_cast<int>(W_MAX_PATH)) return 0;
  if (INST_IsWebAddress(target)) return WriteNewFile(linkPath, InternetShortcut(target, iconLocation, iconIndex)) ? 1 : 0;
  if (!IsPath(target)) return 0;
  const W_ShellLink link{target, description, workingDirectory, iconLocation, iconIndex, arguments};
  return W_CreateShellLinkW(linkPath, &link) == W_OK ? 1 : 0;
}

int INST_DesktopPathW(const W_WChar* name, std::u16string* out) {
  return FolderEntryW(W_FOLDER_DESKTOP, name, out) ? 1 : 0;
}

int INST_ProgramsPathW(const W_WChar* name, std::u16string* out) {
  return FolderEntryW(W_FOLDER_PROGRAMS, name, out) ? 1 : 0;
}

int INST_DesktopLinkW(const W_WChar* linkFile, const char* target, const char* description,
                      const char* workingDirectory, const char* iconLocation, int iconIndex,
                      const char* arguments) {
  std::u16string path;
  if (!INST_DesktopPathW(linkFile, &path)) return 0;
  return INST_CreateLinkW(path.c_str(), target, description, workingDirectory, iconLocation, iconIndex, arguments);
}

int INST_ProgramsLinkW(const W_WChar* linkFile, const W_WChar* folder, const char* target,
                       const char* description, const char* workingDirectory, const char* iconLocation,
                       int iconIndex, const char* arguments, int* folderMade) {
  // Cleared before the first exit, so the caller reads 0 on every failure that comes before the
  // folder is made.
  if (folderMade) *folderMade = 0;
  std::u16string path;
  if (!linkFile || !*linkFile || !folder || !*folder || !INST_ProgramsPathW(folder, &path)) return 0;
  int exists = 0;
  // A folder that was there already is used, but not reported as made. Once set, `folderMade`
  // stays 1 even when the link itself then fails, because the new folder exists all the same.
  if (W_DirCreateW(path.c_str(), &exists) == W_OK) {
    if (folderMade) *folderMade = 1;
  } else if (!exists) {
    return 0;
  }
  path += u'\\';
  path += linkFile;
  return INST_CreateLinkW(path.c_str(), target, description, workingDirectory, iconLocation, iconIndex, arguments);
}

// Makes shell links only: a web address gives 0 here, where INST_CreateLinkW writes an Internet
// shortcut.
int INST_CreateLink(const char* linkPath, const char* target, const char* description,
                    const char* workingDirectory, const char* iconLocation, int iconIndex,
                    const char* arguments) {
  // A shell link holds a path; an address taken for one would lead to a made-up file.
  if (!linkPath || !target || !IsPath(target)) return 0;
  const W_ShellLink link{target, description, workingDirectory, iconLocation, iconIndex, arguments};
  return W_CreateShellLink(linkPath, &link) == W_OK ? 1 : 0;
}

int INST_DesktopPath(const char* linkName, char* out, size_t capacity) {
  return FolderEntry(W_FOLDER_DESKTOP, linkName, out, capacity) ? 1 : 0;
}

int INST_DesktopLink(const char* linkName, const char* target, const char* description,
                     const char* workingDirectory, const char* iconLocation, int iconIndex,
                     const char* arguments) {
  char path[W_MAX_PATH];
  if (!INST_DesktopPath(linkName, path, sizeof path)) return 0;
  return INST_CreateLink(path, target, description, workingDirectory, iconLocation, iconIndex, arguments);
}

int INST_ProgramsPath(const char* name, char* out, size_t capacity) {
  return FolderEntry(W_FOLDER_PROGRAMS, name, out, capacity) ? 1 : 0;
}

int INST_ProgramsLink(const char* linkName, const char* folder, const char* target,
                      const char* description, const char* workingDirectory,
                      const char* iconLocation, int iconIndex, const char* arguments) {
  char path[W_MAX_PATH];
  if (!linkName || !INST_ProgramsPath(folder, path, sizeof path)) return 0;
  int exists = 0;
  // Failing to create the folder matters only when it does not exist already.
  if (W_DirCreate(path, &exists) != W_OK && !exists) return 0;
  const int length = W_StrLen(path);
  // The link's name is written over the path's final zero, and only the rest of the buffer is
  // offered: with a path of 40 characters, formatting starts at index 40 with sizeof path - 40
  // bytes.
  if (W_Format(path + length, sizeof path - length, "\\%s", linkName) < 0) return 0;
  return INST_CreateLink(path, target, description, workingDirectory, iconLocation, iconIndex, arguments);
}

// Only the first character of the directory is used: "D:\WINNT\system32" gives "D:\Program Files".
// Whether that folder exists is not tested.
int INST_iProgramFilesOn(const char* systemDirectory, char* out, size_t capacity) {
  if (!systemDirectory || !systemDirectory[0] || !out) return 0;
  return W_Format(out, capacity, "%c%s", systemDirectory[0], ":\\Program Files") >= 0 ? 1 : 0;
}

// The folder the system names comes first; the one guessed from the drive of the system directory
// is the fallback.
int INST_DefaultProgramFiles(char* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  if (W_GetSpecialFolder(W_FOLDER_PROGRAM_FILES, out, capacity) > 0) return 1;
  char system[W_MAX_PATH];
  if (W_GetSystemDirectory(system, sizeof system) <= 0) return 0;
  return INST_iProgramFilesOn(system, out, capacity);
}
