// Removal of an installation: links, registry entries, and on disk what the installation record
// lists. Only what the installation made is deleted, and only inside the installation directory:
// everything on disk is reached from that one folder by handle, never through a link, so neither
// a hostile record nor a folder swapped for a link while the removal runs can lead it elsewhere.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "installer/inst_installation.h"
#include "installer/inst_link_name.h"
#include "installer/inst_record.h"
#include "installer/inst_temp.h"
#include "platform/w_file.h"
#include "platform/w_registry.h"
#include "platform/w_shell.h"
#include "platform/w_string.h"
#include "platform/w_system.h"
#include "platform/w_tree.h"
#include "textdb/ml_text.h"

namespace {

const char* iText(unsigned slot) {
  const char* text = ML_GetString(slot);
  return text ? text : "";
}

std::string iUpper(std::string text) {
  W_StrUpper(text.data());
  return text;
}

bool iIsKept(const std::string& name, const char* const* keep, int keepCount) {
  const std::string top = iUpper(name.substr(0, name.find('\\')));
  for (int i = 0; i < keepCount; ++i)
    if (keep && keep[i] && top == keep[i]) return true;
  return false;
}

// "C:\Games\Korvanta" as the folder "C:\Games" and the name "Korvanta"; false for a drive's root.
bool iSplitLast(const std::string& path, std::string* parent, std::string* name) {
  const size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos || cut + 1 >= path.size()) return false;
  *parent = path.substr(0, cut == 2 ? 3 : cut);  // "C:\" keeps its backslash
  *name = path.substr(cut + 1);
  return true;
}

// Removes the folder `path` when it is empty (and no link), looked at from its parent.
bool iRemoveIfEmpty(const std::string& path) {
  std::string parent, name;
  if (!iSplitLast(path, &parent, &name)) return false;
  const W_OwnedTree tree(W_TreeOpen(parent.c_str()));
  return tree && W_TreeRemove(tree.get(), name.c_str(), W_TREE_REMOVE_EMPTY_FOLDER) == W_OK;
}

// The names of a record, each once however often and in whatever letter case it is listed.
std::vector<std::string> iDistinct(const std::vector<std::string>& names) {
  std::map<std::string, std::string> byKey;
  for (const std::string& name : names) byKey.emplace(iUpper(name), name);
  std::vector<std::string> out;
  out.reserve(byKey.size());
  for (auto& [key, name] : byKey) out.push_back(std::move(name));
  return out;
}

// The folder part of a relative name; empty for a name at the top.
std::string iFolderOf(const std::string& name) {
  const size_t cut = name.find_last_of('\\');
  return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

// Folders that were there before lose only the installation's files and folders; emptied, they
// go, and so do the folders above them that this empties in turn. A link there is not the
// installation's: it stays, however empty its target is. Deepest first, a level at a time, so
// that a folder is tried once everything below it has been.
void iRemoveEmptiedFolders(W_Handle root, const std::vector<std::string>& names, const std::set<std::string>& made) {
  std::map<size_t, std::map<std::string, std::string>> byDepth;  // depth, then upper case
  const auto add = [&](const std::string& folder) {
    if (!folder.empty()) byDepth[std::count(folder.begin(), folder.end(), '\\')].emplace(iUpper(folder), folder);
  };
  for (const std::string& name : names) add(iFolderOf(name));
  while (!byDepth.empty()) {
    const auto deepest = std::prev(byDepth.end());
    const std::map<std::string, std::string> folders = std::move(deepest->second);
    byDepth.erase(deepest);
    for (const auto& [key, folder] : folders)
      if (made.count(key) || W_TreeRemove(root, folder.c_str(), W_TREE_REMOVE_EMPTY_FOLDER) == W_OK)
        add(iFolderOf(folder));
  }
}

// The record's files, folder by folder: each folder is walked to once, however many files it has.
bool iRemoveFiles(W_Handle root, const std::vector<std::string>& files, const char* const* keep, int keepCount) {
  struct Folder {
    std::string name;
    std::vector<std::string> files;
  };
  std::map<std::string, Folder> byFolder;
  bool complete = true;
  for (const std::string& file : iDistinct(files)) {
    if (iIsKept(file, keep, keepCount)) {
      complete = false;
      continue;
    }
    const size_t cut = file.find_last_of('\\');
    const std::string folder = cut == std::string::npos ? "" : file.substr(0, cut);
    Folder& entry = byFolder[iUpper(folder)];
    entry.name = folder;
    entry.files.push_back(file.substr(cut + 1));  // npos + 1 is 0: the whole name
  }
  for (const auto& [key, folder] : byFolder) {
    const W_OwnedTree below(folder.name.empty() ? 0 : W_TreeOpenAt(root, folder.name.c_str()));
    const W_Handle tree = folder.name.empty() ? root : below.get();
    if (!tree) continue;  // gone, or a link now: nothing of the installation's is behind it
    for (const std::string& file : folder.files) {
      // An installed file that became a link goes as a link; what it leads to stays.
      const W_Result removed = W_TreeRemove(tree, file.c_str(), W_TREE_REMOVE_FILE | W_TREE_REMOVE_LINK);
      if (removed != W_OK && removed != W_ERR_NOFILE) complete = false;
    }
  }
  return complete;
}

// Removal by the record, inside the installation directory. True when everything the
// installation made is gone.
bool iRemoveRecorded(W_Handle root, const std::string& dir, const INST_Record& record, const char* const* keep,
                     int keepCount) {
  if (record.rootMade) return W_TreeRemove(root, "", W_TREE_REMOVE_FOLDER_TREE, keep, keepCount) == W_OK;
  bool complete = iRemoveFiles(root, record.files, keep, keepCount);
  // Made folders go whole, deepest first (a folder within one that went is gone with it); one
  // that became a link goes as a link.
  std::vector<std::string> made = iDistinct(record.dirs);
  std::stable_sort(made.begin(), made.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
  });
  std::set<std::string> madeKeys;
  for (const std::string& name : made) {
    madeKeys.insert(iUpper(name));
    if (iIsKept(name, keep, keepCount)) {
      complete = false;
      continue;
    }
    const W_Result removed = W_TreeRemove(root, name.c_str(), W_TREE_REMOVE_FOLDER_TREE | W_TREE_REMOVE_LINK);
    if (removed != W_OK && removed != W_ERR_NOFILE) complete = false;
  }
  std::vector<std::string> names = record.files;
  names.insert(names.end(), record.dirs.begin(), record.dirs.end());
  iRemoveEmptiedFolders(root, names, madeKeys);
  W_TreeRemove(root, INST_RECORD_NAME, W_TREE_REMOVE_FILE);
  iRemoveIfEmpty(dir);
  return complete;
}

// The folders the installation made above its directory go when the removal left them empty.
void iRemoveMadeParents(std::string dir, int count) {
  for (int i = 0; i < count; ++i) {
    std::string parent, name;
    if (!iSplitLast(dir, &parent, &name) || parent.size() <= 3) return;
    char checked[W_MAX_PATH];
    if (!INST_InstallationRoot(parent.c_str(), checked, sizeof checked) || !iRemoveIfEmpty(parent)) return;
    dir = parent;
  }
}

bool iIsNtFamily() {
  W_VersionInfo version{};
  return W_GetVersion(&version) == W_OK && version.platformId >= W_PLATFORM_NT;
}

// The installation directory's part of the removal; what stays is left to the next restart on
// the NT family.
void iRemoveDirectory(const std::string& dir, const char* const* keep, int keepCount) {
  const W_OwnedTree root(W_TreeOpen(dir.c_str()));
  if (!root) return;
  const char* uninstaller = INST_IsSafeName(iText(407)) ? iText(407) : nullptr;
  INST_Record record;
  const int found = INST_ReadRecord(dir.c_str(), &record);
  bool complete = true;
  bool ownsDir = false;
  if (found == INST_RECORD_READ) {
    complete = iRemoveRecorded(root.get(), dir, record, keep, keepCount);
    ownsDir = record.rootMade;
    if (complete) iRemoveMadeParents(dir, record.parentsMade);
  } else if (found == INST_RECORD_MISSING && uninstaller && W_TreeKind(root.get(), uninstaller) == W_TREE_FILE) {
    // Made by an installer that kept no record: the directory holds the uninstaller, so it is
    // the installation's own.
    complete = W_TreeRemove(root.get(), "", W_TREE_REMOVE_FOLDER_TREE, keep, keepCount) == W_OK;
    ownsDir = true;
  }
  if (complete || !iIsNtFamily()) return;
  const std::string base = dir + "\\";
  if (uninstaller) W_DeleteAtRestart((base + uninstaller).c_str());
  W_DeleteAtRestart((base + "setup.cbf").c_str());
  if (ownsDir) W_DeleteAtRestart(base.c_str());
}

const W_WChar* iWide(unsigned slot) {
  const W_WChar* text = ML_GetStringW(slot);
  return text ? text : u"";
}

// The file names registration gives the link of a name slot (INST_LinkFileName): the web
// addresses among the targets (texts 409 and 431, of the links 410 and 430) make Internet
// shortcuts, and an older installer made shell links of the same names for them; the other
// links' targets are files.
std::vector<std::u16string> iLinkFiles(unsigned slot) {
  const char* target = slot == 410 ? iText(409) : slot == 430 ? iText(431) : "";
  std::vector<std::u16string> files{INST_LinkFileName(iWide(slot), target)};
  if (INST_IsWebAddress(target)) files.push_back(INST_LinkFileName(iWide(slot), ""));
  return files;
}

// The links registration makes in the Start-menu folder go, and the folder with them when
// nothing else is left in it and the installation made it: another product's links stay.
void iRemoveProgramLinks(const std::string& dir) {
  // The name is one component (INST_SafeFileName), never the Programs folder or one above it.
  const std::u16string folder = INST_SafeFileName(iWide(405));
  W_WChar programs[W_MAX_PATH];
  if (folder.empty() || W_GetSpecialFolderW(W_FOLDER_PROGRAMS, programs, W_MAX_PATH) <= 0) return;
  const W_OwnedTree menu(W_TreeOpenW(programs));
  if (!menu) return;
  {
    const W_OwnedTree links(W_TreeOpenW((programs + (u"\\" + folder)).c_str()));
    if (!links) return;
    for (unsigned slot : {401u, 408u, 410u, 414u, 430u, 442u})
      for (const std::u16string& link : iLinkFiles(slot))
        if (!link.empty()) W_TreeRemoveW(links.get(), link.c_str(), W_TREE_REMOVE_FILE);
  }
  // Without a record the folder is taken to be the installation's, as it always was.
  INST_Record record;
  const int found = dir.empty() ? INST_RECORD_MISSING : INST_ReadRecord(dir.c_str(), &record);
  if (found != INST_RECORD_READ || record.startMenuMade) W_TreeRemoveW(menu.get(), folder.c_str(), W_TREE_REMOVE_EMPTY_FOLDER);
}

}  // namespace

int INST_HoldsOnlyKeptFolders(const char* dir) {
  char pattern[W_MAX_PATH];
  const char* separator = dir && *dir && dir[std::strlen(dir) - 1] == '\\' ? "" : "\\";
  if (!dir || W_Format(pattern, sizeof pattern, "%s%s*.*", dir, separator) < 0) return 0;
  W_FindData data{};
  const W_Handle find = W_FindFirst(pattern, &data);
  int kept = 0;
  bool other = false;
  for (int more = find != 0; more && !other; more = W_FindNext(find, &data)) {
    const std::string name = data.name;
    if (name == "." || name == "..") continue;
    const bool folder = (data.attributes & W_ATTR_DIRECTORY) && !(data.attributes & W_ATTR_REPARSE_POINT);
    const std::string upper = iUpper(name);
    if (folder && (upper == "CFG" || upper == "SAVES"))
      ++kept;
    else
      other = true;
  }
  if (find) W_FindClose(find);
  return kept > 0 && !other ? 1 : 0;
}

int INST_DeleteTree(const char* path, int clearReadOnly, const char* const* keep, int keepCount) {
  char full[W_MAX_PATH];
  if (!path || !INST_InstallationRoot(path, full, sizeof full)) return 0;
  std::string parent, name;
  if (!iSplitLast(full, &parent, &name)) return 0;
  const W_OwnedTree above(W_TreeOpen(parent.c_str()));
  if (!above) return 0;
  // Handed a link, the tree is the link alone.
  if (W_TreeKind(above.get(), name.c_str()) == W_TREE_LINK)
    return W_TreeRemove(above.get(), name.c_str(), W_TREE_REMOVE_LINK) == W_OK ? 1 : 0;
  const int flags = W_TREE_REMOVE_FOLDER_TREE | W_TREE_KEEP_DOT_FOLDERS | (clearReadOnly ? 0 : W_TREE_KEEP_READ_ONLY);
  return W_TreeRemove(above.get(), name.c_str(), flags, keep, keepCount) == W_OK ? 1 : 0;
}

void INST_Uninstall(const INST_Installation* installation, int keepSaves, int keepConfig) {
  const char* keep[2];
  int keepCount = 0;
  if (keepConfig) keep[keepCount++] = "CFG";
  if (keepSaves) keep[keepCount++] = "SAVES";

  // The one folder on disk this removal may work in; anything else leaves the disk alone.
  char dir[W_MAX_PATH] = "";
  if (installation && installation->installDir) INST_InstallationRoot(installation->installDir, dir, sizeof dir);

  iRemoveProgramLinks(dir);
  std::u16string desktopLink;
  const std::u16string link = INST_LinkFileName(iWide(401), installation ? installation->mainProgram : "");
  if (!link.empty() && INST_DesktopPathW(link.c_str(), &desktopLink)) W_FileDeleteW(desktopLink.c_str());

  const std::string entryKey = std::string(INST_UNINSTALL_KEY) + iText(401);
  if (const W_Handle entry = W_RegOpenKey(entryKey.c_str())) {
    for (const char* value : INST_UNINSTALL_VALUES) W_RegDeleteValue(entry, value);
    W_RegCloseKey(entry);
    W_RegDeleteKey(entryKey.c_str());
  }
  if (!keepConfig && installation && installation->editionKey) W_RegDeleteTree(installation->editionKey);

  if (dir[0]) iRemoveDirectory(dir, keep, keepCount);
}
