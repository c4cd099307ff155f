// Platform layer: work below one folder by handle. A tree handle holds a folder open; every
// operation walks from it one name at a time and never follows a link (a symbolic link, a
// junction, a mount point) on the way, so a link planted or swapped in below the folder, even
// while the work runs, cannot lead it anywhere else. Names below a tree are relative, with
// backslashes, and their components pass the installer's name rule (no "." or "..", no drive,
// no doubled backslash); each component is found without regard to ASCII case, as Windows does.
#pragma once

#include "platform/w_base.h"

// Opens the folder `root` (a full Windows path). The components above the folder are the
// caller's to trust; the folder itself must not be a link. 0 when it is missing, is not a
// folder, or is a link.
W_Handle W_TreeOpen(const char* root);
// The same with a wide path.
W_Handle W_TreeOpenW(const W_WChar* root);
// Opens the folder `relative` below the tree as a tree of its own. 0 when it is missing, is not
// a folder, or a component of the way (itself included) is a link.
W_Handle W_TreeOpenAt(W_Handle tree, const char* relative);
W_Result W_TreeClose(W_Handle tree);

// What stands at `relative` below the tree, looked at without following it.
inline constexpr int W_TREE_NOTHING = 0;  // nothing, or the way to it passes a link
inline constexpr int W_TREE_FILE = 1;
inline constexpr int W_TREE_FOLDER = 2;
inline constexpr int W_TREE_LINK = 3;  // a link, to a file or a folder
int W_TreeKind(W_Handle tree, const char* relative);

// The size of the file at `relative` below the tree, looked at without following it: W_OK, or
// W_ERR_NOFILE when no file stands there (nothing, a folder or a link).
W_Result W_TreeFileSize(W_Handle tree, const char* relative, uint64_t* size);

// ---- Making -----------------------------------------------------------------------------------
// Makes the folder `relative` below the tree; the folders on its way must be there. W_OK when
// made; W_ERR_GENERAL otherwise, with *alreadyExists (if given) 1 when a folder (not a link)
// stands under the name already.
W_Result W_TreeMakeFolder(W_Handle tree, const char* relative, int* alreadyExists);
// W_FileCreate below the tree, never through a link: creates the file, or empties the one there
// (onlyNew: only creates), for reading and writing, letting others only read it meanwhile. 0 when
// the way to it is missing or passes a link, when a link, a folder or a read-only file stands
// under the name, or with onlyNew when anything does. The handle is a W_File handle.
W_Handle W_TreeCreateFile(W_Handle tree, const char* relative, int onlyNew);
// W_FileOpen of an existing file below the tree with the access mask, never through a link.
W_Handle W_TreeOpenFile(W_Handle tree, const char* relative, uint32_t access);

// ---- Removing ---------------------------------------------------------------------------------
// What W_TreeRemove may take at `relative`; it takes nothing of another kind.
inline constexpr int W_TREE_REMOVE_FILE = 1;          // a file; read-only loses its flag first
inline constexpr int W_TREE_REMOVE_EMPTY_FOLDER = 2;  // an empty folder
inline constexpr int W_TREE_REMOVE_LINK = 4;          // a link itself, never what it leads to
// A folder with everything in it, each link in it removed as a link and never entered; at the
// folder's own top level, the folders named in `keep` (upper case) stay with their contents, and
// so does the folder. A link is kept where a folder of its name would be.
inline constexpr int W_TREE_REMOVE_FOLDER_TREE = 8;
// With W_TREE_REMOVE_FOLDER_TREE: read-only files stay where they are, and so do folders whose
// names begin with a dot, at every level of the tree.
inline constexpr int W_TREE_KEEP_READ_ONLY = 16;
inline constexpr int W_TREE_KEEP_DOT_FOLDERS = 32;

// Removes what `relative` names below the tree (an empty `relative`, with W_TREE_REMOVE_FOLDER_TREE,
// names the tree's folder itself). W_OK when it is gone (for a folder tree: all of it);
// W_ERR_NOFILE when nothing stands there or the way to it passes a link (nothing is touched);
// W_ERR_PARAM when what stands there is of a kind `what` does not allow (left as it is);
// W_ERR_GENERAL when some of it could not be removed (in use, a folder not empty, kept folders).
W_Result W_TreeRemove(W_Handle tree, const char* relative, int what, const char* const* keep = nullptr,
                      int keepCount = 0);
// W_TreeRemove of one wide name (no keep list): what a link or folder named in the language's
// own characters needs.
W_Result W_TreeRemoveW(W_Handle tree, const W_WChar* relative, int what);

// Owns a tree handle and closes it when it goes.
class W_OwnedTree {
 public:
  explicit W_OwnedTree(W_Handle tree = 0) : tree_(tree) {}
  ~W_OwnedTree() {
    if (tree_) W_TreeClose(tree_);
  }
  W_OwnedTree(const W_OwnedTree&) = delete;
  W_OwnedTree& operator=(const W_OwnedTree&) = delete;
  W_Handle get() const { return tree_; }
  explicit operator bool() const { return tree_ != 0; }

 private:
  W_Handle tree_;
};
