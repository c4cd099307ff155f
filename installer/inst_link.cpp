// Shell links on the desktop and in the Start menu, and the folders they and the installation go
// to, as the system names them.
#include "installer/inst_internal.h"
#include "installer/inst_temp.h"
#include "platform/w_file.h"
#include "platform/w_shell.h"
#include "platform/w_string.h"
#include "platform/w_system.h"

namespace {

// "<special folder>\<name>"; false when the system does not name the folder or it does not fit.
bool FolderEntry(int folder, const char* name, char* out, size_t capacity) {
  if (!name || !out || capacity == 0) return false;
  char path[W_MAX_PATH];
  const int length = W_GetSpecialFolder(folder, path, sizeof path);
  if (length <= 0) return false;
  const char* separator = path[length - 1] == '\\' ? "" : "\\";
  return W_Format(out, capacity, "%s%s%s", path, separator, name) >= 0;
}

}  // namespace

int INST_CreateLink(const char* linkPath, const char* target, const char* description,
                    const char* workingDirectory, const char* iconLocation, int iconIndex,
                    const char* arguments) {
  if (!linkPath || !target) return 0;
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
  if (W_DirCreate(path, &exists) != W_OK && !exists) return 0;
  const int length = W_StrLen(path);
  if (W_Format(path + length, sizeof path - length, "\\%s", linkName) < 0) return 0;
  return INST_CreateLink(path, target, description, workingDirectory, iconLocation, iconIndex, arguments);
}

int INST_iProgramFilesOn(const char* systemDirectory, char* out, size_t capacity) {
  if (!systemDirectory || !systemDirectory[0] || !out) return 0;
  return W_Format(out, capacity, "%c%s", systemDirectory[0], ":\\Program Files") >= 0 ? 1 : 0;
}

int INST_DefaultProgramFiles(char* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  if (W_GetSpecialFolder(W_FOLDER_PROGRAM_FILES, out, capacity) > 0) return 1;
  char system[W_MAX_PATH];
  if (W_GetSystemDirectory(system, sizeof system) <= 0) return 0;
  return INST_iProgramFilesOn(system, out, capacity);
}
