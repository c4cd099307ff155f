// Removal of an installation: links, registry entries, and on disk what the installation record
// lists. Only what the installation made is deleted; a directory that was there before keeps
// everything else, and goes only when nothing else is left in it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "installer/inst_installation.h"
#include "installer/inst_record.h"
#include "installer/inst_temp.h"
#include "platform/w_file.h"
#include "platform/w_registry.h"
#include "platform/w_string.h"
#include "platform/w_system.h"
#include "textdb/ml_text.h"

namespace {

const char* iText(unsigned slot) {
  const char* text = ML_GetString(slot);
  return text ? text : "";
}

bool iIsKept(const std::string& name, const char* const* keep, int count) {
  std::string top = name.substr(0, name.find('\\'));
  W_StrUpper(top.data());
  for (int i = 0; i < count; ++i)
    if (keep && keep[i] && top == keep[i]) return true;
  return false;
}

bool iExists(const std::string& path) { return W_GetFileAttributes(path.c_str()) != W_INVALID_ATTRIBUTES; }

bool iIsLink(uint32_t attributes) {
  return attributes != W_INVALID_ATTRIBUTES && (attributes & W_ATTR_REPARSE_POINT);
}

// A link (junction or symbolic link) leads out of the tree: it is removed itself, never entered,
// and its attributes are left alone, since changing them may change its target's.
bool iRemoveLink(const char* path, uint32_t attributes) {
  return ((attributes & W_ATTR_DIRECTORY) ? W_DirRemove(path) : W_FileDelete(path)) == W_OK;
}

// Recursive removal of one directory (no final backslash); the keep list applies to its own
// entries only.
int iDeleteDirectory(const char* dir, int clearReadOnly, const char* const* keep, int keepCount) {
  int result = 1;
  char pattern[W_MAX_PATH];
  W_FindData data{};
  const W_Handle find = W_Format(pattern, sizeof pattern, "%s\\*.*", dir) < 0 ? 0 : W_FindFirst(pattern, &data);
  for (int more = find != 0; more; more = W_FindNext(find, &data)) {
    char path[W_MAX_PATH];
    if (W_Format(path, sizeof path, "%s\\%s", dir, data.name) < 0) {
      result = 0;
      continue;
    }
    const bool link = iIsLink(data.attributes);
    if (clearReadOnly && !link && (data.attributes & W_ATTR_READONLY) &&
        W_SetFileAttributes(path, data.attributes & ~W_ATTR_READONLY) != W_OK)
      result = 0;
    if (!(data.attributes & W_ATTR_DIRECTORY)) {
      if (W_FileDelete(path) != W_OK) result = 0;
    } else if (data.name[0] != '.' && !iIsKept(data.name, keep, keepCount)) {
      if (!(link ? iRemoveLink(path, data.attributes) : iDeleteDirectory(path, clearReadOnly, nullptr, 0))) result = 0;
    }
  }
  if (find) W_FindClose(find);
  return W_DirRemove(dir) == W_OK ? result : 0;
}

// Deletes a file the installation wrote, read-only or not. True when it is gone.
bool iDeleteFile(const std::string& path) {
  const uint32_t attributes = W_GetFileAttributes(path.c_str());
  if (attributes == W_INVALID_ATTRIBUTES) return true;
  if (iIsLink(attributes)) return iRemoveLink(path.c_str(), attributes);
  if (attributes & W_ATTR_READONLY) W_SetFileAttributes(path.c_str(), attributes & ~W_ATTR_READONLY);
  const W_Result result = W_FileDelete(path.c_str());
  return result == W_OK || result == W_ERR_NOFILE;
}

// A directory that was there before goes once it is empty. A link there is not the
// installation's: it stays, however empty its target is. The link is looked at by its own name
// (a final backslash dropped, except a drive root's).
void iRemoveEmptied(const std::string& path) {
  std::string name = path;
  if (name.size() > 1 && name.back() == '\\' && name[name.size() - 2] != ':') name.pop_back();
  if (!iIsLink(W_GetFileAttributes(name.c_str()))) W_DirRemove(path.c_str());
}

// Removal by the record, below dir (with its final backslash). True when everything the
// installation made is gone.
bool iRemoveRecorded(const std::string& dir, const INST_Record& record, const char* const* keep, int keepCount) {
  if (record.rootMade) return INST_DeleteTree(dir.c_str(), 1, keep, keepCount) == 1;
  bool complete = true;
  for (const std::string& file : record.files) {
    if (iIsKept(file, keep, keepCount)) {
      complete = false;
    } else if (!iDeleteFile(dir + file)) {
      complete = false;
    }
  }
  // Made directories go whole, deepest first (the record lists parents before children).
  for (auto it = record.dirs.rbegin(); it != record.dirs.rend(); ++it) {
    if (iIsKept(*it, keep, keepCount)) {
      complete = false;
    } else if (iExists(dir + *it) && !INST_DeleteTree((dir + *it).c_str(), 1, nullptr, 0)) {
      complete = false;
    }
  }
  // Directories that were there before lose only the installation's files; emptied, they go.
  std::vector<std::string> before;
  for (const auto* names : {&record.files, &record.dirs})
    for (const std::string& name : *names)
      for (size_t cut = name.find('\\'); cut != std::string::npos; cut = name.find('\\', cut + 1))
        before.push_back(name.substr(0, cut));
  std::sort(before.begin(), before.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& name : before)
    if (std::find(record.dirs.begin(), record.dirs.end(), name) == record.dirs.end()) iRemoveEmptied(dir + name);
  W_FileDelete((dir + INST_RECORD_NAME).c_str());
  iRemoveEmptied(dir);
  return complete;
}

bool iIsNtFamily() {
  W_VersionInfo version{};
  return W_GetVersion(&version) == W_OK && version.platformId >= W_PLATFORM_NT;
}

// The installation directory's part of the removal; what stays is left to the next restart on
// the NT family.
void iRemoveDirectory(const std::string& dir, const char* const* keep, int keepCount) {
  const std::string uninstaller = INST_IsSafeName(iText(407)) ? dir + iText(407) : std::string();
  INST_Record record;
  const int found = INST_ReadRecord(dir.c_str(), &record);
  bool complete = true;
  bool ownsDir = false;
  if (found == INST_RECORD_READ) {
    complete = iRemoveRecorded(dir, record, keep, keepCount);
    ownsDir = record.rootMade;
  } else if (found == INST_RECORD_MISSING && !uninstaller.empty() && iExists(uninstaller)) {
    // Made by an installer that kept no record: the directory holds the uninstaller, so it is
    // the installation's own.
    complete = INST_DeleteTree(dir.c_str(), 1, keep, keepCount) == 1;
    ownsDir = true;
  }
  if (complete || !iIsNtFamily()) return;
  if (!uninstaller.empty()) W_DeleteAtRestart(uninstaller.c_str());
  W_DeleteAtRestart((dir + "setup.cbf").c_str());
  if (ownsDir) W_DeleteAtRestart(dir.c_str());
}

}  // namespace

int INST_DeleteTree(const char* path, int clearReadOnly, const char* const* keep, int keepCount) {
  char dir[W_MAX_PATH];
  if (!path || W_StrCopyN(dir, sizeof dir, path) < 0) return 0;
  int length = W_StrLen(dir);
  if (length > 0 && dir[length - 1] == '\\') dir[--length] = 0;
  if (length == 0 || (length == 1 && dir[0] == '\\') || (length == 2 && dir[1] == ':')) return 0;
  // Handed a link, the tree is the link alone.
  const uint32_t attributes = W_GetFileAttributes(dir);
  if (iIsLink(attributes)) return iRemoveLink(dir, attributes) ? 1 : 0;
  return iDeleteDirectory(dir, clearReadOnly, keep, keepCount);
}

void INST_Uninstall(const INST_Installation* installation, int keepSaves, int keepConfig) {
  const char* keep[2];
  int keepCount = 0;
  if (keepConfig) keep[keepCount++] = "CFG";
  if (keepSaves) keep[keepCount++] = "SAVES";

  // An empty or climbing folder name would name the Programs folder itself or one above it.
  char path[W_MAX_PATH];
  if (INST_IsSafeName(iText(405)) && INST_ProgramsPath(iText(405), path, sizeof path))
    INST_DeleteTree(path, 1, nullptr, 0);
  char link[W_MAX_PATH];
  if (W_Format(link, sizeof link, "%s.%s", iText(401), "lnk") >= 0 && INST_IsSafeName(link) &&
      INST_DesktopPath(link, path, sizeof path))
    W_FileDelete(path);

  const std::string entryKey = std::string(INST_UNINSTALL_KEY) + iText(401);
  if (const W_Handle entry = W_RegOpenKey(entryKey.c_str())) {
    for (const char* value : INST_UNINSTALL_VALUES) W_RegDeleteValue(entry, value);
    W_RegCloseKey(entry);
    W_RegDeleteKey(entryKey.c_str());
  }
  if (!keepConfig && installation && installation->editionKey) W_RegDeleteTree(installation->editionKey);

  if (!installation || !installation->mainProgram) return;
  char dir[W_MAX_PATH];
  if (std::strlen(installation->mainProgram) >= W_MAX_PATH || W_GetPath(dir, installation->mainProgram) == 0) return;
  iRemoveDirectory(dir, keep, keepCount);
}
