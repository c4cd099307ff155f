// POSIX backend of work below a folder by handle. A tree is an open descriptor of its folder
// (and of the folder's parent, so that the folder itself can go); every name below it is
// reached with openat() and O_NOFOLLOW one component at a time, looked at with fstatat() without
// following it, and removed with unlinkat() relative to the descriptor of its own folder. A name
// swapped for a link between two calls therefore meets a refusal, never the link's target.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/folder_names.h"
#include "platform/posix/handle.h"
#include "platform/posix/machine.h"
#include "platform/posix/share.h"
#include "platform/w_tree.h"

namespace kv_posix {
namespace {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) close(fd_);
  }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

struct TreeObject : HandleObject {
  static constexpr HandleKind kKind = HandleKind::Tree;
  TreeObject(UniqueFd f, UniqueFd p, std::string n)
      : HandleObject(kKind), folder(std::move(f)), parent(std::move(p)), name(std::move(n)) {}
  UniqueFd folder;
  UniqueFd parent;   // -1 for a drive's root, which has none
  std::string name;  // the folder's name in its parent
};

int OpenFolderAt(int dirFd, const std::string& name) {
  return openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names of a folder, "." and ".." left out; false when it cannot be listed.
bool ListFolder(int folderFd, std::vector<std::string>* names) {
  const int listing = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return false;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return false;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  closedir(dir);
  return true;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The entry of the folder that `part` names: the exact name when it is there, else the first
// one alike but for ASCII case. Empty when there is none.
std::string EntryOf(int folderFd, const std::string& part) {
  struct stat st;
  if (fstatat(folderFd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return part;
  std::string found;
  return MatchInOpenFolder(folderFd, part, &found) ? found : std::string();
}

// A relative name's components; false when one is empty, "." or "..", or holds a character
// that would make the host walk further than one step ("/", which Windows forbids anyway).
bool SplitRelative(const char* relative, std::vector<std::string>* parts) {
  if (!relative) return false;
  const std::string text = relative;
  if (text.empty()) return true;
  for (size_t start = 0;;) {
    const size_t end = std::min(text.find('\\', start), text.size());
    const std::string part = text.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) return false;
    parts->push_back(part);
    if (end == text.size()) return true;
    start = end + 1;
  }
}

// Where a relative name ends: the folder that holds its last component (open), and that
// component's entry name. For an empty name, the tree's folder as its parent's entry.
struct Place {
  UniqueFd folder;
  std::string entry;  // empty when nothing stands there
};

// False when the name is unusable, the way to its folder is missing or passes a link.
bool Locate(const TreeObject& tree, const char* relative, Place* out) {
  std::vector<std::string> parts;
  if (!SplitRelative(relative, &parts)) return false;
  if (parts.empty()) {
    if (!tree.parent) return false;
    out->folder = UniqueFd(fcntl(tree.parent.get(), F_DUPFD_CLOEXEC, 0));
    out->entry = tree.name;
    return bool(out->folder);
  }
  UniqueFd folder(fcntl(tree.folder.get(), F_DUPFD_CLOEXEC, 0));
  for (size_t i = 0; folder && i + 1 < parts.size(); ++i) {
    const std::string entry = EntryOf(folder.get(), parts[i]);
    if (entry.empty()) return false;
    folder = UniqueFd(OpenFolderAt(folder.get(), entry));
  }
  if (!folder) return false;
  out->entry = EntryOf(folder.get(), parts.back());
  out->folder = std::move(folder);
  return true;
}

int KindAt(int folderFd, const std::string& entry) {
  struct stat st;
  if (entry.empty() || fstatat(folderFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return W_TREE_NOTHING;
  if (S_ISLNK(st.st_mode)) return W_TREE_LINK;
  return S_ISDIR(st.st_mode) ? W_TREE_FOLDER : W_TREE_FILE;
}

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
  const int kind = KindAt(place.folder.get(), place.entry);
  const int fd = place.folder.get();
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
  if (result == W_OK) NoteRemovedFromOpenFolder(place.folder.get(), place.entry);
  return result;
}

std::string NameOf(const std::string& host) { return host.substr(host.find_last_of('/') + 1); }

std::string ParentOf(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  return slash == 0 ? "/" : host.substr(0, slash);
}

}  // namespace
}  // namespace kv_posix

using namespace kv_posix;

W_Handle W_TreeOpen(const char* root) {
  std::string host;
  if (!root || !HostPath(root, &host)) return 0;
  UniqueFd folder(open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return 0;
  UniqueFd parent;
  if (host != "/") parent = UniqueFd(open(ParentOf(host).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return AddHandle(std::make_shared<TreeObject>(std::move(folder), std::move(parent), NameOf(host)));
}

W_Handle W_TreeOpenAt(W_Handle tree, const char* relative) {
  const auto t = Find<TreeObject>(tree);
  Place place;
  if (!t || !Locate(*t, relative, &place) || place.entry.empty()) return 0;
  UniqueFd folder(OpenFolderAt(place.folder.get(), place.entry));
  if (!folder) return 0;
  return AddHandle(std::make_shared<TreeObject>(std::move(folder), std::move(place.folder), place.entry));
}

W_Result W_TreeClose(W_Handle tree) { return RemoveHandle(tree, HandleKind::Tree) ? W_OK : W_ERR_PARAM; }

int W_TreeKind(W_Handle tree, const char* relative) {
  const auto t = Find<TreeObject>(tree);
  if (t && relative && !*relative) return W_TREE_FOLDER;
  Place place;
  if (!t || !Locate(*t, relative, &place)) return W_TREE_NOTHING;
  return KindAt(place.folder.get(), place.entry);
}

W_Result W_TreeRemove(W_Handle tree, const char* relative, int what, const char* const* keep, int keepCount) {
  const auto t = Find<TreeObject>(tree);
  if (!t || !relative) return W_ERR_PARAM;
  // The tree's folder itself goes only whole.
  if (!*relative && !(what & W_TREE_REMOVE_FOLDER_TREE)) return W_ERR_PARAM;
  Place place;
  if (!Locate(*t, relative, &place)) return W_ERR_NOFILE;
  const Keeping keeping{keep, keepCount, what};
  if (!*relative) {
    // Its own descriptor is the folder, whatever its name leads to by now.
    const bool emptied = RemoveContents(t->folder.get(), keeping);
    struct stat byName, own;
    const bool same = fstatat(place.folder.get(), place.entry.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
                      fstat(t->folder.get(), &own) == 0 && byName.st_dev == own.st_dev && byName.st_ino == own.st_ino;
    return emptied && same && unlinkat(place.folder.get(), place.entry.c_str(), AT_REMOVEDIR) == 0 ? W_OK
                                                                                                  : W_ERR_GENERAL;
  }
  return RemoveAt(place, what, keeping);
}
