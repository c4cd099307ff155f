// The Win32 backend's trees (platform/w_tree.h), shared by their removal (tree.cpp) and their
// making (tree_make.cpp): a tree holds its folder open; every name below it is opened with
// NtCreateFile relative to its parent's handle, one component at a time and with
// FILE_OPEN_REPARSE_POINT, and is judged by that handle alone.
//
// An opened handle is judged twice: by its attributes (a reparse point is a link: never entered,
// never written through, removed only as itself), and by the name the system gives the object
// behind it, which must be its parent's name and the component it was opened by. The second
// check is what keeps Wine safe. Whatever the flags, Wine opens the target of a host symbolic
// link, shows it by handle as a plain folder or file, names it where the target lies, and at its
// last close deletes a handle marked for deletion by that name. An object named anywhere else
// than where it was opened is therefore a link here.
#pragma once

#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/w_base.h"

namespace kv_win32 {

inline constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
inline constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What a removal holds is opened without FILE_SHARE_DELETE: no one renames it away or swaps it
// while the removal works below it (Wine deletes by the name a handle was opened by).
inline constexpr ULONG kShareHeld = FILE_SHARE_READ | FILE_SHARE_WRITE;
// The longest name a component may have (NTFS's limit).
inline constexpr size_t kMaxComponent = 255;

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
  HANDLE release() { return std::exchange(h_, nullptr); }
  explicit operator bool() const { return h_ != nullptr; }
  void reset() {
    if (h_) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// An open folder of a walk and the name it was opened by. `named`: the system names the folder
// so; not so only under Wine once a tree's folder has been renamed, since Wine keeps the old name
// for the handle and names everything opened below it from there.
struct Folder {
  Handle handle;
  std::wstring name;
  bool named = true;
};

using SharedFolder = std::shared_ptr<const Folder>;

struct Tree {
  explicit Tree(Handle f) : folder(std::move(f)) {}
  Handle folder;  // closed once the tree's own folder is removed

  // The folders below the tree that making walked to lately, by their upper-case relative names
  // ("" for the tree's own): a copy makes thousands of files in a few folders, and walking to each
  // anew costs an open, a look and a name query per component and file. A handle stays with the
  // folder it opened even when its name is taken away, as a tree opened below this one does, so
  // it never leads through a link planted later. Held open, the folders could not go without
  // POSIX semantics: a removal of folders lets them go first.
  std::mutex lock;
  std::unordered_map<std::wstring, SharedFolder> walked;
  void Forget();
};

inline Tree* TreeOf(W_Handle tree) { return reinterpret_cast<Tree*>(tree); }

// ---- Names -----------------------------------------------------------------------------------

UNICODE_STRING Counted(std::wstring_view text);
// Alike but for case, as the system compares names (both fit a UNICODE_STRING).
bool SameName(std::wstring_view a, std::wstring_view b);
std::wstring ChildName(const std::wstring& folder, std::wstring_view component);
// A relative name's components; false when one is empty, "." or "..", too long, or holds a
// character that would make the system look elsewhere (a drive's or stream's colon, a slash).
bool SplitRelative(const char* relative, std::vector<std::wstring>* parts);
bool SplitRelative(const std::wstring& relative, std::vector<std::wstring>* parts);
// The name the system gives the object behind a handle, on its device ("\Device\...").
bool ObjectName(HANDLE h, std::wstring* name);

// ---- Opening and judging ---------------------------------------------------------------------

// Nothing stands there (or it is going already).
bool IsMissing(NTSTATUS status);
// Opens or makes `name` in the folder `parent` (an empty name: the folder again) with the
// disposition, never following it; synchronous, as CreateFile's handles are.
NTSTATUS CreateIn(HANDLE parent, std::wstring_view name, ACCESS_MASK access, ULONG share, ULONG disposition,
                  ULONG options, ULONG attributes, Handle* out);
inline NTSTATUS OpenIn(HANDLE parent, std::wstring_view name, ACCESS_MASK access, ULONG share, ULONG options,
                       Handle* out) {
  return CreateIn(parent, name, access, share, FILE_OPEN, options, 0, out);
}

// What an opened handle shows of its object. `inPlace`: the system names it by the name it was
// opened by, in a folder it names so too; only then may it be entered, written or removed. Below
// a named folder, an object named elsewhere is a link.
struct Look {
  int kind = 0;  // W_TREE_NOTHING
  DWORD attributes = 0;
  bool inPlace = false;
};
Look LookAt(HANDLE h, const std::wstring& expectedName, bool parentNamed);
// The look at `component`, opened by `h` in `parent`.
inline Look LookIn(const Folder& parent, HANDLE h, std::wstring_view component) {
  return LookAt(h, ChildName(parent.name, component), parent.named);
}
// Looks at `name` in a folder without taking anything from it.
Look LookIn(const Folder& parent, const std::wstring& name);

// Opens a tree's own folder again for a walk from it; `extra` adds to the access of a folder.
W_Result OpenTop(const Tree& tree, ACCESS_MASK extra, ULONG share, Folder* out, Look* look);
// Opens the folders from the tree's own down through the first `count` components, each held
// open in `way` (the last one is where the next component is looked up). W_ERR_NOFILE when one
// is missing, no folder, or a link.
W_Result Walk(const Tree& tree, const std::vector<std::wstring>& parts, size_t count, ULONG share,
              std::vector<Folder>* way);
// The folder of the first `count` components, walked to from the deepest one the tree keeps.
W_Result WalkKept(Tree& tree, const std::vector<std::wstring>& parts, size_t count, SharedFolder* out);
// Keeps a folder just made as the one of the first `count` components.
void KeepWalked(Tree& tree, const std::vector<std::wstring>& parts, size_t count, SharedFolder folder);

}  // namespace kv_win32
