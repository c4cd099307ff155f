// POSIX backend of work below a folder by handle: opening trees, and removal. Every name below a
// tree is reached by the walk of tree_walk.h, looked at with fstatat() without following it, and
// removed with unlinkat() relative to the descriptor of its own folder. A name swapped for a
// link between two calls therefore meets a refusal, never the link's target.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/folder_names.h"
#include "platform/posix/machine.h"
#include "platform/posix/share.h"
#include "platform/posix/tree_walk.h"
#include "platform/w_tree.h"

namespace kv_posix {
namespace {

// What a folder tree's removal leaves: the kept folders at its top, and what the flags keep.
struct Keeping {
  const char* const* keep;
  int keepCount;
  int flags;
  // A link stands where a folder may stand: the folder rules keep it as they keep a folder.
  bool Keeps(int folderFd, const std::string& name, int kind) const {
    if (kind == W_TREE_FOLDER || kind == W_TREE_LINK)
      return KeptAtTop(name) || ((flags & W_TREE_KEEP_DOT_FOLDERS) && name[0] == '.');
    struct stat st;
    return kind == W_TREE_FILE && (flags & W_TREE_KEEP_READ_ONLY) &&
           fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !(st.st_mode & S_IWUSR);
  }
  bool KeptAtTop(const std::string& name) const {
    for (int i = 0; i < keepCount; ++i)
      if (keep && keep[i] && SameIgnoringCase(name, keep[i])) return true;
    return false;
  }
  Keeping Below() const { return Keeping{nullptr, 0, flags}; }
};

bool RemoveFolderAt(int parentFd, const std::string& entry, const Keeping& keeping);

// Empties an open folder but for what `keeping` keeps. True when nothing is left.
bool RemoveContents(int folderFd, const Keeping& keeping) {
  // A read-only folder still gives up its entries, as on Windows.
  struct stat st;
  if (fstat(folderFd, &st) == 0 && !(st.st_mode & S_IWUSR)) fchmod(folderFd, (st.st_mode & 07777) | S_IWUSR);
  std::vector<std::string> names;
  if (!ListFolder(folderFd, &names)) return false;
  bool complete = true;
  for (const std::string& name : names) {
    const int kind = KindAt(folderFd, name);
    if (keeping.Keeps(folderFd, name, kind)) {
      complete = false;
    } else if (kind == W_TREE_FOLDER) {
      if (!RemoveFolderAt(folderFd, name, keeping.Below())) complete = false;
    } else if (const int error = UnlinkSharedAt(folderFd, name); error != 0 && error != ENOENT) {
      complete = false;  // a file in use; a link goes itself
    }
  }
  return complete;
}

// Removes a folder entry with everything in it. Opened without following it: swapped for a
// link since it was looked at, it is not entered, and the link stays.
bool RemoveFolderAt(int parentFd, const std::string& entry, const Keeping& keeping) {
  const UniqueFd folder(OpenFolderAt(parentFd, entry));
  if (!folder) return false;
  const bool emptied = RemoveContents(folder.get(), keeping);
  return unlinkat(parentFd, entry.c_str(), AT_REMOVEDIR) == 0 && emptied;
}

W_Result RemoveOneAt(const Place& place, int what, const Keeping& keeping) {
  const int fd = place.folder->get();
  const int kind = KindAt(fd, place.entry);
  const char* entry = place.entry.c_str();
  switch (kind) {
    case W_TREE_NOTHING: return W_ERR_NOFILE;
    case W_TREE_FILE:
      if (!(what & W_TREE_REMOVE_FILE)) return W_ERR_PARAM;
      return UnlinkSharedAt(fd, place.entry) == 0 ? W_OK : W_ERR_GENERAL;
    case W_TREE_LINK:
      if (!(what & W_TREE_REMOVE_LINK)) return W_ERR_PARAM;
      return unlinkat(fd, entry, 0) == 0 ? W_OK : W_ERR_GENERAL;
    default:
      if (what & W_TREE_REMOVE_FOLDER_TREE)
        return RemoveFolderAt(fd, place.entry, keeping) ? W_OK : W_ERR_GENERAL;
      if (!(what & W_TREE_REMOVE_EMPTY_FOLDER)) return W_ERR_PARAM;
      return unlinkat(fd, entry, AT_REMOVEDIR) == 0 ? W_OK : W_ERR_GENERAL;
  }
}

// One entry removed: the kept names of its folder learn it, so that many removals from one folder
// do not each list it again.
W_Result RemoveAt(const Place& place, int what, const Keeping& keeping) {
  const W_Result result = RemoveOneAt(place, what, keeping);
  if (result == W_OK) NoteRemovedFromOpenFolder(place.folder->get(), place.entry);
  return result;
}

std::string NameOf(const std::string& host) { return host.substr(host.find_last_of('/') + 1); }

std::string ParentOf(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  return slash == 0 ? "/" : host.substr(0, slash);
}

SharedFd Shared(int fd) { return fd < 0 ? nullptr : std::make_shared<const UniqueFd>(fd); }

// Removes the tree's own folder, its contents first: its own descriptor is the folder, whatever
// its name leads to by now, and the name goes only while it still names that folder.
W_Result RemoveTreeFolder(const TreeObject& tree, const Place& place, const Keeping& keeping) {
  const bool emptied = RemoveContents(tree.folder->get(), keeping);
  struct stat byName, own;
  const bool same = fstatat(place.folder->get(), place.entry.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
                    fstat(tree.folder->get(), &own) == 0 && byName.st_dev == own.st_dev && byName.st_ino == own.st_ino;
  return emptied && same && unlinkat(place.folder->get(), place.entry.c_str(), AT_REMOVEDIR) == 0 ? W_OK
                                                                                                : W_ERR_GENERAL;
}

}  // namespace
}  // namespace kv_posix

using namespace kv_posix;

W_Handle W_TreeOpen(const char* root) {
  std::string host;
  if (!root || !HostPath(root, &host)) return 0;
  SharedFd folder = Shared(open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return 0;
  SharedFd parent = host == "/" ? nullptr : Shared(open(ParentOf(host).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return AddHandle(std::make_shared<TreeObject>(std::move(folder), std::move(parent), NameOf(host)));
}

W_Handle W_TreeOpenW(const W_WChar* root) { return root ? W_TreeOpen(WideToHost(root).c_str()) : 0; }

W_Handle W_TreeOpenAt(W_Handle tree, const char* relative) {
  const auto t = Find<TreeObject>(tree);
  Place place;
  if (!t || !Locate(*t, relative, &place) || place.entry.empty()) return 0;
  SharedFd folder = Shared(OpenFolderAt(place.folder->get(), place.entry));
  if (!folder) return 0;
  return AddHandle(std::make_shared<TreeObject>(std::move(folder), std::move(place.folder), place.entry));
}

W_Result W_TreeClose(W_Handle tree) { return RemoveHandle(tree, HandleKind::Tree) ? W_OK : W_ERR_PARAM; }

int W_TreeKind(W_Handle tree, const char* relative) {
  const auto t = Find<TreeObject>(tree);
  if (t && relative && !*relative) return W_TREE_FOLDER;
  Place place;
  if (!t || !Locate(*t, relative, &place)) return W_TREE_NOTHING;
  return KindAt(place.folder->get(), place.entry);
}

W_Result W_TreeFileSize(W_Handle tree, const char* relative, uint64_t* size) {
  const auto t = Find<TreeObject>(tree);
  Place place;
  if (!t || !size || !relative || !*relative || !Locate(*t, relative, &place) || place.entry.empty() ||
      !S_ISREG(place.st.st_mode))
    return W_ERR_NOFILE;
  *size = static_cast<uint64_t>(place.st.st_size);
  return W_OK;
}

W_Result W_TreeRemove(W_Handle tree, const char* relative, int what, const char* const* keep, int keepCount) {
  const auto t = Find<TreeObject>(tree);
  if (!t || !relative) return W_ERR_PARAM;
  // The tree's folder itself goes only whole.
  if (!*relative && !(what & W_TREE_REMOVE_FOLDER_TREE)) return W_ERR_PARAM;
  Place place;
  if (!Locate(*t, relative, &place)) return W_ERR_NOFILE;
  const Keeping keeping{keep, keepCount, what};
  const W_Result result = *relative ? RemoveAt(place, what, keeping) : RemoveTreeFolder(*t, place, keeping);
  // Folders walked to may be gone now.
  if (what & (W_TREE_REMOVE_FOLDER_TREE | W_TREE_REMOVE_EMPTY_FOLDER)) t->Forget();
  return result;
}

W_Result W_TreeRemoveW(W_Handle tree, const W_WChar* relative, int what) {
  return relative ? W_TreeRemove(tree, WideToHost(relative).c_str(), what) : W_ERR_PARAM;
}
