// Win32 backend of work below a folder by handle: opening trees, and removal. Every name below a
// tree is reached by the walk of tree_walk.h, judged by its handle (its attributes and the name
// the system gives it), listed by its handle and deleted by it. An object named elsewhere than
// where it was opened is a link here that cannot be removed: Wine opens a host link as its
// target and would delete the target by it, so it is not entered, and its handle is never marked.
#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/w_tree.h"
#include "platform/win32/text.h"
#include "platform/win32/tree_walk.h"

// ntdll exports that MinGW's headers do not declare.
extern "C" {
NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apcRoutine, PVOID apcContext,
                                    PIO_STATUS_BLOCK ioStatus, PVOID buffer, ULONG length,
                                    FILE_INFORMATION_CLASS informationClass, BOOLEAN returnSingleEntry,
                                    PUNICODE_STRING fileName, BOOLEAN restartScan);
}

using namespace kv_win32;

namespace {

// Since Windows 10 1607: with POSIX semantics a deleted name goes at once, even while another
// process still holds the object open. Older systems and Wine refuse the class.
constexpr auto kFileDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);
constexpr ULONG kDispositionDelete = 0x1, kDispositionPosixSemantics = 0x2;

constexpr ACCESS_MASK kRemovalAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
// The attributes FileBasicInformation sets.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A folder tree is removed this deep at most; below, folders are left (and the removal says so).
constexpr int kMaxDepth = 512;
constexpr ULONG kListingBytes = 16 * 1024;

// Opens an entry to be removed, with DELETE and held. `folderFirst` only says which open to try
// first; what the entry is comes from the handle.
NTSTATUS OpenForRemoval(HANDLE parent, const std::wstring& name, bool folderFirst, Handle* out) {
  const auto open = [&](bool folder) {
    return OpenIn(parent, name, kRemovalAccess | (folder ? FILE_LIST_DIRECTORY : 0), kShareHeld,
                  folder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE, out);
  };
  const NTSTATUS status = open(folderFirst);
  if (status == STATUS_NOT_A_DIRECTORY || status == STATUS_FILE_IS_A_DIRECTORY) return open(!folderFirst);
  return status;
}

// ---- Removing --------------------------------------------------------------------------------

bool SetAttributes(HANDLE h, DWORD attributes) {
  // Times of zero stay as they are, and so would attributes of zero: NORMAL, alone or ignored
  // beside others, clears the rest (as SetFileAttributes passes them).
  FILE_BASIC_INFORMATION basic{};
  basic.FileAttributes = attributes | FILE_ATTRIBUTE_NORMAL;
  IO_STATUS_BLOCK io{};
  return NT_SUCCESS(NtSetInformationFile(h, &io, &basic, sizeof basic, FileBasicInformation));
}

bool MarkForDeletion(HANDLE h) {
  IO_STATUS_BLOCK io{};
  ULONG flags = kDispositionDelete | kDispositionPosixSemantics;
  if (NT_SUCCESS(NtSetInformationFile(h, &io, &flags, sizeof flags, kFileDispositionInformationEx))) return true;
  FILE_DISPOSITION_INFORMATION disposition{TRUE};
  return NT_SUCCESS(NtSetInformationFile(h, &io, &disposition, sizeof disposition, FileDispositionInformation));
}

// Deletes the object of a handle opened for removal (a non-empty folder stays). A read-only one
// loses its flag first and gets it back when it cannot go.
bool DeleteOpened(HANDLE h, const Look& look) {
  const DWORD attributes = look.attributes & kSettableAttributes;
  const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
  if (readOnly && !SetAttributes(h, attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
  if (MarkForDeletion(h)) return true;
  if (readOnly) SetAttributes(h, attributes);
  return false;
}

// What a folder tree's removal leaves: the kept folders at its top, and what the flags keep at
// every level.
class Keeping {
 public:
  Keeping() = default;
  Keeping(const char* const* names, int count, int flags) : flags_(flags) {
    for (int i = 0; names && i < count; ++i) {
      std::wstring name;
      if (names[i] && AcpToWide(names[i], &name) && name.size() <= kMaxComponent) names_.push_back(name);
    }
  }
  // A link stands where a folder may stand: the folder rules keep it as they keep a folder.
  bool Keeps(std::wstring_view name, const Look& look) const {
    if (look.kind == W_TREE_FOLDER || look.kind == W_TREE_LINK)
      return KeptAtTop(name) || ((flags_ & W_TREE_KEEP_DOT_FOLDERS) && !name.empty() && name[0] == L'.');
    return look.kind == W_TREE_FILE && (flags_ & W_TREE_KEEP_READ_ONLY) && (look.attributes & FILE_ATTRIBUTE_READONLY);
  }
  Keeping Below() const {
    Keeping below;
    below.flags_ = flags_;
    return below;
  }

 private:
  bool KeptAtTop(std::wstring_view name) const {
    for (const std::wstring& kept : names_)
      if (SameName(kept, name)) return true;
    return false;
  }
  std::vector<std::wstring> names_;
  int flags_ = 0;
};

// Calls visit(name, attributes) for each entry of one listing (the `filled` first bytes of
// `buffer`), "." and ".." left out; false when the listing runs past what was filled.
template <typename Visit>
bool ForEachEntry(const std::vector<ULONGLONG>& buffer, ULONG_PTR filled, Visit visit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
  const size_t size = std::min<size_t>(filled, buffer.size() * sizeof(ULONGLONG));
  constexpr size_t kHeader = offsetof(FILE_DIRECTORY_INFORMATION, FileName);
  for (size_t at = 0;;) {
    if (size < kHeader || at > size - kHeader || at % alignof(FILE_DIRECTORY_INFORMATION) != 0) return false;
    const auto* entry = reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(bytes + at);
    if (entry->FileNameLength > size - at - kHeader) return false;
    const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(WCHAR));
    if (name != L"." && name != L"..") visit(name, entry->FileAttributes);
    if (entry->NextEntryOffset == 0) return true;
    at += entry->NextEntryOffset;
  }
}

bool RemoveEntry(const Folder& parent, std::wstring_view name, bool listedAsFolder, const Keeping& keeping,
                 int depth);

// Removes everything in an open folder but what `keeping` keeps, listed by its handle; true when
// nothing is left.
bool EmptyFolder(const Folder& folder, const Keeping& keeping, int depth) {
  if (depth > kMaxDepth) return false;
  std::vector<ULONGLONG> buffer(kListingBytes / sizeof(ULONGLONG));
  bool complete = true;
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtQueryDirectoryFile(folder.handle.get(), nullptr, nullptr, nullptr, &io, buffer.data(),
                                                 kListingBytes, FileDirectoryInformation, FALSE, nullptr, restart);
    if (status == STATUS_NO_MORE_FILES) return complete;
    if (!NT_SUCCESS(status)) return false;
    const bool whole = ForEachEntry(buffer, io.Information, [&](std::wstring_view name, ULONG attributes) {
      if (!RemoveEntry(folder, name, attributes & FILE_ATTRIBUTE_DIRECTORY, keeping, depth)) complete = false;
    });
    if (!whole) return false;
  }
}

// Removes one entry of a folder being emptied: a folder with everything in it, a file, a link as
// itself. True when it is gone; what is kept is judged by the entry's handle, as what goes is.
bool RemoveEntry(const Folder& parent, std::wstring_view name, bool listedAsFolder, const Keeping& keeping,
                 int depth) {
  const std::wstring component(name);
  Folder entry;
  const NTSTATUS status = OpenForRemoval(parent.handle.get(), component, listedAsFolder, &entry.handle);
  if (IsMissing(status)) return true;  // gone meanwhile; what cannot be opened keeps its folder
  if (!NT_SUCCESS(status)) return false;
  entry.name = ChildName(parent.name, component);
  const Look look = LookAt(entry.handle.get(), entry.name, parent.named);
  if (keeping.Keeps(component, look) || !look.inPlace) return false;
  if (look.kind == W_TREE_FOLDER && !EmptyFolder(entry, keeping.Below(), depth + 1)) return false;
  return DeleteOpened(entry.handle.get(), look);
}

bool Allows(int what, int kind) {
  switch (kind) {
    case W_TREE_FILE: return what & W_TREE_REMOVE_FILE;
    case W_TREE_LINK: return what & W_TREE_REMOVE_LINK;
    case W_TREE_FOLDER: return what & (W_TREE_REMOVE_EMPTY_FOLDER | W_TREE_REMOVE_FOLDER_TREE);
    default: return false;
  }
}

// Removes the entry the last component names in the folder at the end of the way; a folder tree
// keeps at its top the folders `keeping` names.
W_Result RemoveNamed(const Folder& parent, const std::wstring& name, int what, const Keeping& keeping) {
  Folder entry;
  const bool folderFirst = what & (W_TREE_REMOVE_EMPTY_FOLDER | W_TREE_REMOVE_FOLDER_TREE);
  const NTSTATUS status = OpenForRemoval(parent.handle.get(), name, folderFirst, &entry.handle);
  if (IsMissing(status)) return W_ERR_NOFILE;
  if (!NT_SUCCESS(status)) {
    // In use or not to be deleted: what it is still decides between the two refusals.
    const int kind = LookIn(parent, name).kind;
    if (kind == W_TREE_NOTHING) return W_ERR_NOFILE;
    return Allows(what, kind) ? W_ERR_GENERAL : W_ERR_PARAM;
  }
  entry.name = ChildName(parent.name, name);
  const Look look = LookAt(entry.handle.get(), entry.name, parent.named);
  if (!Allows(what, look.kind)) return W_ERR_PARAM;
  const bool emptied = look.kind != W_TREE_FOLDER || !(what & W_TREE_REMOVE_FOLDER_TREE) ||
                       EmptyFolder(entry, keeping, 1);
  return emptied && look.inPlace && DeleteOpened(entry.handle.get(), look) ? W_OK : W_ERR_GENERAL;
}

// Removes the tree's own folder with everything in it but what `keeping` keeps. Once it is
// marked, the tree lets its own handle go, so that the folder is gone when this returns.
W_Result RemoveOwnFolder(Tree* tree, const Keeping& keeping) {
  Folder top;
  Look look;
  W_Result result = OpenTop(*tree, DELETE | FILE_WRITE_ATTRIBUTES, kShareHeld, &top, &look);
  const bool deletable = result == W_OK;
  if (result == W_ERR_GENERAL) result = OpenTop(*tree, 0, kShareHeld, &top, &look);  // may not go itself
  if (result != W_OK) return result == W_ERR_NOFILE ? W_ERR_NOFILE : W_ERR_GENERAL;
  if (!top.named || !EmptyFolder(top, keeping, 0) || !deletable || !DeleteOpened(top.handle.get(), look))
    return W_ERR_GENERAL;
  tree->folder.reset();
  return W_OK;
}

// A full path as CreateFile takes it, without final backslashes (a drive's root keeps its own).
bool FullPath(const std::wstring& wide, std::wstring* full) {
  if (wide.empty()) return false;
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;
  full->resize(needed);
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full->data(), nullptr);
  if (length == 0 || length >= needed) return false;
  full->resize(length);
  while (full->size() > 1 && full->back() == L'\\' && (*full)[full->size() - 2] != L':') full->pop_back();
  return true;
}

// Whether the system names the folder opened by `path` as its parent folder's name and its own
// last component: not so where `path` ends in a link that Wine has followed.
bool NamedByItsPath(HANDLE folder, const std::wstring& path) {
  const size_t cut = path.find_last_of(L'\\');
  if (cut == std::wstring::npos || cut + 1 == path.size()) return true;  // a drive's root
  const Handle parent(CreateFileW(path.substr(0, cut + 1).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  std::wstring parentName, name;
  return parent && ObjectName(parent.get(), &parentName) && ObjectName(folder, &name) &&
         SameName(name, ChildName(parentName, std::wstring_view(path).substr(cut + 1)));
}

W_Handle NewTree(Handle folder) {
  Tree* tree = new (std::nothrow) Tree(std::move(folder));
  return reinterpret_cast<W_Handle>(tree);
}

W_Handle OpenTree(const std::wstring& root) {
  std::wstring path;
  if (!FullPath(root, &path)) return 0;
  Handle folder(CreateFileW(path.c_str(), kFolderAccess, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!folder || !GetFileInformationByHandle(folder.get(), &info)) return 0;
  const DWORD attributes = info.dwFileAttributes;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return 0;
  if (!NamedByItsPath(folder.get(), path)) return 0;
  return NewTree(std::move(folder));
}

W_Result RemoveParts(W_Handle tree, const std::vector<std::wstring>& parts, int what, const char* const* keep,
                     int keepCount) {
  // The tree's own folder goes only as a whole.
  if (parts.empty() && !(what & W_TREE_REMOVE_FOLDER_TREE)) return W_ERR_PARAM;
  // The folders kept for making would hold what is to go (Wine and older systems delete a folder
  // only at its last close), and may be gone after.
  if (what & (W_TREE_REMOVE_FOLDER_TREE | W_TREE_REMOVE_EMPTY_FOLDER)) TreeOf(tree)->Forget();
  const Keeping keeping(keep, keepCount, what);
  if (parts.empty()) return RemoveOwnFolder(TreeOf(tree), keeping);
  std::vector<Folder> way;
  if (const W_Result result = Walk(*TreeOf(tree), parts, parts.size() - 1, kShareHeld, &way); result != W_OK)
    return result;
  return RemoveNamed(way.back(), parts.back(), what, keeping);
}

}  // namespace

W_Handle W_TreeOpen(const char* root) {
  std::wstring wide;
  return kv_win32::AcpToWide(root, &wide) ? OpenTree(wide) : 0;
}

W_Handle W_TreeOpenW(const W_WChar* root) {
  return root ? OpenTree(reinterpret_cast<const wchar_t*>(root)) : 0;
}

W_Handle W_TreeOpenAt(W_Handle tree, const char* relative) {
  std::vector<std::wstring> parts;
  if (!tree || !SplitRelative(relative, &parts)) return 0;
  std::vector<Folder> way;
  if (Walk(*TreeOf(tree), parts, parts.size(), kShareAll, &way) != W_OK) return 0;
  return NewTree(std::move(way.back().handle));
}

W_Result W_TreeClose(W_Handle tree) {
  if (!tree) return W_ERR_PARAM;
  delete TreeOf(tree);
  return W_OK;
}

int W_TreeKind(W_Handle tree, const char* relative) {
  std::vector<std::wstring> parts;
  if (!tree || !TreeOf(tree)->folder || !SplitRelative(relative, &parts)) return W_TREE_NOTHING;
  if (parts.empty()) return W_TREE_FOLDER;
  std::vector<Folder> way;
  if (Walk(*TreeOf(tree), parts, parts.size() - 1, kShareAll, &way) != W_OK) return W_TREE_NOTHING;
  return LookIn(way.back(), parts.back()).kind;
}

W_Result W_TreeRemove(W_Handle tree, const char* relative, int what, const char* const* keep, int keepCount) {
  if (!tree || !relative) return W_ERR_PARAM;
  std::vector<std::wstring> parts;
  if (!SplitRelative(relative, &parts)) return W_ERR_NOFILE;
  return RemoveParts(tree, parts, what, keep, keepCount);
}

W_Result W_TreeRemoveW(W_Handle tree, const W_WChar* relative, int what) {
  if (!tree || !relative) return W_ERR_PARAM;
  std::vector<std::wstring> parts;
  if (!SplitRelative(std::wstring(reinterpret_cast<const wchar_t*>(relative)), &parts)) return W_ERR_NOFILE;
  return RemoveParts(tree, parts, what, nullptr, 0);
}
