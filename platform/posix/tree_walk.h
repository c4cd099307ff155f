// The POSIX backend's trees (platform/w_tree.h): an open descriptor of a folder, and the walk
// from it to a relative name, one component at a time with openat() and O_NOFOLLOW, so that a
// link on the way ends the walk instead of leading it elsewhere.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/posix/handle.h"

namespace kv_posix {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd();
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

using SharedFd = std::shared_ptr<const UniqueFd>;

struct TreeObject : HandleObject {
  static constexpr HandleKind kKind = HandleKind::Tree;
  TreeObject(SharedFd f, SharedFd p, std::string n)
      : HandleObject(kKind), folder(std::move(f)), parent(std::move(p)), name(std::move(n)) {}
  const SharedFd folder;
  const SharedFd parent;  // empty for a drive's root, which has none
  const std::string name;  // the folder's name in its parent

  // The folders below the tree walked to lately, by their upper-case relative names: a copy makes
  // thousands of files in a few folders, and walking to each folder anew would cost a look-up and
  // an open per component and file. A descriptor stays with the folder it opened even when its
  // name is taken away, so it never leads through a link planted later.
  std::mutex lock;
  std::unordered_map<std::string, SharedFd> walked;
  void Forget();
};

// Where a relative name ends: the open folder that holds its last component, and that
// component's entry (empty when nothing stands there). For an empty name, the tree's folder as
// its parent's entry.
struct Place {
  SharedFd folder;
  std::string entry;
  std::string wanted;  // the last component as asked for, for an entry yet to be made
  struct stat st {};   // the entry as it was found (lstat), when there is one
};

// False when the name is unusable, or the way to its folder is missing or passes a link.
// `toMake`: the entry is about to be made when it is not there, and the making refuses one that
// is (O_EXCL), so its absence may be taken from the folder's kept names.
bool Locate(TreeObject& tree, const char* relative, Place* out, bool toMake = false);

int OpenFolderAt(int dirFd, const std::string& name);
// The names of a folder, "." and ".." left out; false when it cannot be listed.
bool ListFolder(int folderFd, std::vector<std::string>* names);
bool SameIgnoringCase(const std::string& a, const std::string& b);
// W_TREE_NOTHING, _FILE, _FOLDER or _LINK for the entry, not following it.
int KindAt(int folderFd, const std::string& entry);

}  // namespace kv_posix
