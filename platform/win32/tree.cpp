// Win32 backend of work below a folder by handle. A tree holds its folder open; every name below
// it is opened with NtCreateFile relative to its parent's handle, one component at a time and with
// FILE_OPEN_REPARSE_POINT, and is judged, listed and deleted by that handle alone.
//
// An opened handle is judged twice: by its attributes (a reparse point is a link: never entered,
// removed only as itself), and by the name the system gives the object behind it, which must be
// its parent's name and the component it was opened by. The second check is what keeps Wine
// safe. Whatever the flags, Wine opens the target of a host symbolic link, shows it by handle as
// a plain folder or file, names it where the target lies, and at its last close deletes a handle
// marked for deletion by that name. An object named anywhere else than where it was opened is
// therefore a link here that cannot be removed: it is not entered, and its handle is never marked.
#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/w_tree.h"
#include "platform/win32/text.h"

// ntdll exports that MinGW's headers do not declare.
extern "C" {
NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apcRoutine, PVOID apcContext,
                                    PIO_STATUS_BLOCK ioStatus, PVOID buffer, ULONG length,
                                    FILE_INFORMATION_CLASS informationClass, BOOLEAN returnSingleEntry,
                                    PUNICODE_STRING fileName, BOOLEAN restartScan);
BOOLEAN NTAPI RtlEqualUnicodeString(const UNICODE_STRING* a, const UNICODE_STRING* b, BOOLEAN caseInsensitive);
}

namespace {

// Since Windows 10 1607: with POSIX semantics a deleted name goes at once, even while another
// process still holds the object open. Older systems and Wine refuse the class.
constexpr auto kFileDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);
constexpr ULONG kDispositionDelete = 0x1, kDispositionPosixSemantics = 0x2;

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK kRemovalAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What a removal holds is opened without FILE_SHARE_DELETE: no one renames it away or swaps it
// while the removal works below it (Wine deletes by the name a handle was opened by).
constexpr ULONG kShareHeld = FILE_SHARE_READ | FILE_SHARE_WRITE;
// The attributes FileBasicInformation sets.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A folder tree is removed this deep at most; below, folders are left (and the removal says so).
constexpr int kMaxDepth = 512;
constexpr ULONG kListingBytes = 16 * 1024;
// The longest name a component may have (NTFS's limit) and an object's name may have.
constexpr size_t kMaxComponent = 255;
constexpr ULONG kMaxObjectNameBytes = 0xFFFF + sizeof(OBJECT_NAME_INFORMATION);

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    std::swap(h_, other.h_);
    return *this;
  }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset() {
    if (h_) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

struct Tree {
  Handle folder;  // closed once the tree's own folder is removed
};

Tree* TreeOf(W_Handle tree) { return reinterpret_cast<Tree*>(tree); }

// An open folder of a walk and the name it was opened by. `named`: the system names the folder
// so; not so only under Wine once a tree's folder has been renamed, since Wine keeps the old name
// for the handle and names everything opened below it from there.
struct Folder {
  Handle handle;
  std::wstring name;
  bool named = true;
};

// ---- Names -----------------------------------------------------------------------------------

UNICODE_STRING Counted(std::wstring_view text) {
  UNICODE_STRING counted;
  counted.Buffer = const_cast<PWSTR>(text.data());
  counted.Length = counted.MaximumLength = static_cast<USHORT>(text.size() * sizeof(WCHAR));
  return counted;
}

// Alike but for case, as the system compares names (both fit a UNICODE_STRING).
bool SameName(std::wstring_view a, std::wstring_view b) {
  const UNICODE_STRING x = Counted(a), y = Counted(b);
  return a.size() == b.size() && RtlEqualUnicodeString(&x, &y, TRUE);
}

std::wstring ChildName(const std::wstring& folder, std::wstring_view component) {
  std::wstring name = folder;
  if (name.empty() || name.back() != L'\\') name += L'\\';
  return name.append(component);
}

// A relative name's components; false when one is empty, "." or "..", too long, or holds a
// character that would make the system look elsewhere (a drive's or stream's colon, a slash).
bool SplitRelative(const char* relative, std::vector<std::wstring>* parts) {
  std::wstring wide;
  if (!kv_win32::AcpToWide(relative, &wide)) return false;
  if (wide.empty()) return true;
  for (size_t start = 0;;) {
    const size_t end = std::min(wide.find(L'\\', start), wide.size());
    std::wstring part = wide.substr(start, end - start);
    if (part.empty() || part == L"." || part == L".." || part.size() > kMaxComponent ||
        part.find_first_of(L":/") != std::wstring::npos)
      return false;
    parts->push_back(std::move(part));
    if (end == wide.size()) return true;
    start = end + 1;
  }
}

// The name the system gives the object behind a handle, on its device ("\Device\...").
bool ObjectName(HANDLE h, std::wstring* name) {
  std::vector<ULONGLONG> buffer(1024 / sizeof(ULONGLONG));  // aligned for the record
  for (;;) {
    const ULONG size = static_cast<ULONG>(buffer.size() * sizeof(ULONGLONG));
    ULONG needed = 0;
    const NTSTATUS status = NtQueryObject(h, ObjectNameInformation, buffer.data(), size, &needed);
    if (NT_SUCCESS(status)) {
      const auto* info = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
      const auto* begin = reinterpret_cast<const char*>(buffer.data());
      const auto* text = reinterpret_cast<const char*>(info->Name.Buffer);
      if (!text || text < begin) return false;
      const size_t offset = static_cast<size_t>(text - begin);
      if (info->Name.Length > size || offset > size - info->Name.Length) return false;
      name->assign(info->Name.Buffer, info->Name.Length / sizeof(WCHAR));
      return !name->empty();
    }
    const bool tooSmall = status == STATUS_INFO_LENGTH_MISMATCH || status == STATUS_BUFFER_OVERFLOW ||
                          status == STATUS_BUFFER_TOO_SMALL;
    if (!tooSmall || needed <= size || needed > kMaxObjectNameBytes) return false;
    buffer.resize(needed / sizeof(ULONGLONG) + 1);
  }
}

// ---- Opening and judging ---------------------------------------------------------------------

// Nothing stands there (or it is going already).
bool IsMissing(NTSTATUS status) {
  return status == STATUS_OBJECT_NAME_NOT_FOUND || status == STATUS_OBJECT_PATH_NOT_FOUND ||
         status == STATUS_NO_SUCH_FILE || status == STATUS_OBJECT_NAME_INVALID || status == STATUS_DELETE_PENDING;
}

// Opens `name` in the folder `parent` (an empty name: the folder again), never following it.
NTSTATUS OpenIn(HANDLE parent, std::wstring_view name, ACCESS_MASK access, ULONG share, ULONG options, Handle* out) {
  UNICODE_STRING counted = Counted(name);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &counted, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE opened = nullptr;
  const NTSTATUS status = NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, share, FILE_OPEN,
                                       options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  *out = Handle(NT_SUCCESS(status) ? opened : nullptr);
  return status;
}

// What an opened handle shows of its object. `inPlace`: the system names it by the name it was
// opened by, in a folder it names so too; only then may it be entered or removed. Below a named
// folder, an object named elsewhere is a link.
struct Look {
  int kind = W_TREE_NOTHING;
  DWORD attributes = 0;
  bool inPlace = false;
};

Look LookAt(HANDLE h, const std::wstring& expectedName, bool parentNamed) {
  Look look;
  BY_HANDLE_FILE_INFORMATION info;
  std::wstring name;
  look.kind = W_TREE_LINK;
  if (!GetFileInformationByHandle(h, &info)) return look;
  look.attributes = info.dwFileAttributes;
  look.inPlace = parentNamed && ObjectName(h, &name) && SameName(name, expectedName);
  if ((look.inPlace || !parentNamed) && !(look.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    look.kind = (look.attributes & FILE_ATTRIBUTE_DIRECTORY) ? W_TREE_FOLDER : W_TREE_FILE;
  return look;
}

Look LookAtEntry(const Folder& parent, const Folder& entry) {
  return LookAt(entry.handle.get(), entry.name, parent.named);
}

// Looks at `name` in a folder without taking anything from it.
Look LookIn(const Folder& parent, const std::wstring& name) {
  Folder entry{Handle(), ChildName(parent.name, name)};
  if (!NT_SUCCESS(OpenIn(parent.handle.get(), name, FILE_READ_ATTRIBUTES, kShareAll, 0, &entry.handle))) return {};
  return LookAtEntry(parent, entry);
}

// Opens a tree's own folder again for a walk from it; `extra` adds to the access of a folder.
// Names below it are built from the tree's own name: under Wine a reopened handle is named by
// where that name leads now, which may be a link planted in the folder's place.
W_Result OpenTop(const Tree& tree, ACCESS_MASK extra, ULONG share, Folder* out, Look* look) {
  if (!tree.folder) return W_ERR_NOFILE;  // removed with its contents
  if (!ObjectName(tree.folder.get(), &out->name)) return W_ERR_GENERAL;
  const NTSTATUS status = OpenIn(tree.folder.get(), L"", kFolderAccess | extra, share, FILE_DIRECTORY_FILE, &out->handle);
  if (!NT_SUCCESS(status)) return IsMissing(status) ? W_ERR_NOFILE : W_ERR_GENERAL;
  *look = LookAt(out->handle.get(), out->name, true);
  out->named = look->inPlace;
  return W_OK;
}

// Opens the folder `name` in `parent`; W_ERR_NOFILE when it is missing, no folder, or a link.
W_Result OpenFolderIn(const Folder& parent, const std::wstring& name, ULONG share, Folder* out) {
  const NTSTATUS status = OpenIn(parent.handle.get(), name, kFolderAccess, share, FILE_DIRECTORY_FILE, &out->handle);
  if (!NT_SUCCESS(status))
    return IsMissing(status) || status == STATUS_NOT_A_DIRECTORY ? W_ERR_NOFILE : W_ERR_GENERAL;
  out->name = ChildName(parent.name, name);
  const Look look = LookAtEntry(parent, *out);
  if (look.kind != W_TREE_FOLDER) return W_ERR_NOFILE;
  return look.inPlace ? W_OK : W_ERR_GENERAL;
}

// Opens the folders from the tree's own down through the first `count` components, each held
// open in `way` (the last one is where the next component is looked up).
W_Result Walk(const Tree& tree, const std::vector<std::wstring>& parts, size_t count, ULONG share,
              std::vector<Folder>* way) {
  Folder top;
  Look look;
  if (const W_Result result = OpenTop(tree, 0, share, &top, &look); result != W_OK) return result;
  way->push_back(std::move(top));
  for (size_t i = 0; i < count; ++i) {
    Folder next;
    if (const W_Result result = OpenFolderIn(way->back(), parts[i], share, &next); result != W_OK) return result;
    way->push_back(std::move(next));
  }
  return W_OK;
}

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

// The folders kept at the top of a tree's own folder when it is removed.
class Keep {
 public:
  Keep() = default;
  Keep(const char* const* names, int count) {
    for (int i = 0; names && i < count; ++i) {
      std::wstring name;
      if (names[i] && kv_win32::AcpToWide(names[i], &name) && name.size() <= kMaxComponent) names_.push_back(name);
    }
  }
  bool Has(std::wstring_view name) const {
    for (const std::wstring& kept : names_)
      if (SameName(kept, name)) return true;
    return false;
  }

 private:
  std::vector<std::wstring> names_;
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

bool RemoveEntry(const Folder& parent, std::wstring_view name, bool listedAsFolder, const Keep& keep, int depth);

// Removes everything in an open folder, listed by its handle; true when nothing is left.
bool EmptyFolder(const Folder& folder, const Keep& keep, int depth) {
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
      if (!RemoveEntry(folder, name, attributes & FILE_ATTRIBUTE_DIRECTORY, keep, depth)) complete = false;
    });
    if (!whole) return false;
  }
}

// Removes one entry of a folder being emptied: a folder with everything in it, a file, a link as
// itself. True when it is gone.
bool RemoveEntry(const Folder& parent, std::wstring_view name, bool listedAsFolder, const Keep& keep, int depth) {
  const std::wstring component(name);
  Folder entry;
  const NTSTATUS status = OpenForRemoval(parent.handle.get(), component, listedAsFolder, &entry.handle);
  if (IsMissing(status)) return true;  // gone meanwhile; what cannot be opened keeps its folder
  if (!NT_SUCCESS(status)) return false;
  entry.name = ChildName(parent.name, component);
  const Look look = LookAtEntry(parent, entry);
  if (!look.inPlace) return false;
  if (look.kind == W_TREE_FOLDER && (keep.Has(component) || !EmptyFolder(entry, Keep(), depth + 1))) return false;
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

// Removes the entry the last component names in the folder at the end of the way.
W_Result RemoveNamed(const Folder& parent, const std::wstring& name, int what) {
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
  const Look look = LookAtEntry(parent, entry);
  if (!Allows(what, look.kind)) return W_ERR_PARAM;
  const bool emptied = look.kind != W_TREE_FOLDER || !(what & W_TREE_REMOVE_FOLDER_TREE) ||
                       EmptyFolder(entry, Keep(), 1);
  return emptied && look.inPlace && DeleteOpened(entry.handle.get(), look) ? W_OK : W_ERR_GENERAL;
}

// Removes the tree's own folder with everything in it but the kept folders. Once it is marked,
// the tree lets its own handle go, so that the folder is gone when this returns.
W_Result RemoveOwnFolder(Tree* tree, const Keep& keep) {
  Folder top;
  Look look;
  W_Result result = OpenTop(*tree, DELETE | FILE_WRITE_ATTRIBUTES, kShareHeld, &top, &look);
  const bool deletable = result == W_OK;
  if (result == W_ERR_GENERAL) result = OpenTop(*tree, 0, kShareHeld, &top, &look);  // may not go itself
  if (result != W_OK) return result == W_ERR_NOFILE ? W_ERR_NOFILE : W_ERR_GENERAL;
  if (!top.named || !EmptyFolder(top, keep, 0) || !deletable || !DeleteOpened(top.handle.get(), look))
    return W_ERR_GENERAL;
  tree->folder.reset();
  return W_OK;
}

// A full path as CreateFile takes it, without final backslashes (a drive's root keeps its own).
bool FullPath(const char* path, std::wstring* full) {
  std::wstring wide;
  if (!kv_win32::AcpToWide(path, &wide) || wide.empty()) return false;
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
  Tree* tree = new (std::nothrow) Tree{std::move(folder)};
  return reinterpret_cast<W_Handle>(tree);
}

}  // namespace

W_Handle W_TreeOpen(const char* root) {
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
  // The tree's own folder goes only as a whole; the kept folders are those at its top.
  if (parts.empty())
    return (what & W_TREE_REMOVE_FOLDER_TREE) ? RemoveOwnFolder(TreeOf(tree), Keep(keep, keepCount)) : W_ERR_PARAM;
  std::vector<Folder> way;
  if (const W_Result result = Walk(*TreeOf(tree), parts, parts.size() - 1, kShareHeld, &way); result != W_OK)
    return result;
  return RemoveNamed(way.back(), parts.back(), what);
}
