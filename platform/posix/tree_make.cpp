// POSIX backend of making folders and files below a tree, and of opening its files: each made or
// opened with openat() and O_NOFOLLOW beside its folder's descriptor, so that neither a link on
// the way nor one standing under the name leads a write anywhere else. Sharing is that of
// W_FileCreate and W_FileOpen (share.h).
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/file_handle.h"
#include "platform/posix/folder_names.h"
#include "platform/posix/share.h"
#include "platform/posix/tree_walk.h"
#include "platform/w_file.h"
#include "platform/w_tree.h"

using namespace kv_posix;

namespace {

bool IsWritableFile(int folderFd, const std::string& entry) {
  struct stat st;
  return fstatat(folderFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         (st.st_mode & S_IWUSR);
}

// The place of a name below the tree that is to be made or opened; false for the tree itself.
bool PlaceOf(W_Handle tree, const char* relative, Place* place, bool toMake = false) {
  const auto t = Find<TreeObject>(tree);
  return t && relative && *relative && Locate(*t, relative, place, toMake);
}

}  // namespace

W_Result W_TreeMakeFolder(W_Handle tree, const char* relative, int* alreadyExists) {
  if (alreadyExists) *alreadyExists = 0;
  Place place;
  if (!PlaceOf(tree, relative, &place, true)) return W_ERR_GENERAL;
  const int folder = place.folder->get();
  const std::string& name = place.entry.empty() ? place.wanted : place.entry;
  if (place.entry.empty() && mkdirat(folder, name.c_str(), 0755) == 0) {
    NoteMadeInOpenFolder(folder, name);
    return W_OK;
  }
  if (alreadyExists) *alreadyExists = KindAt(folder, name) == W_TREE_FOLDER ? 1 : 0;
  return W_ERR_GENERAL;
}

W_Handle W_TreeCreateFile(W_Handle tree, const char* relative, int onlyNew) {
  Place place;
  if (!PlaceOf(tree, relative, &place, true)) return 0;
  const int folder = place.folder->get();
  // A writer lets others only read the file meanwhile.
  const ShareMode mode{kShareRead | kShareWrite, kShareRead};
  if (place.entry.empty()) {
    const int fd = OpenSharedAt(folder, place.wanted, O_RDWR | O_CREAT | O_EXCL, CreationMode(place.wanted), mode, false);
    if (fd >= 0) {
      NoteMadeInOpenFolder(folder, place.wanted);
      return AddFileHandle(fd);
    }
    // Made by someone else meanwhile: from here on it is an existing file like any other.
    if (errno != EEXIST) return 0;
    place.entry = place.wanted;
  }
  if (onlyNew || !IsWritableFile(folder, place.entry)) return 0;
  return AddFileHandle(OpenSharedAt(folder, place.entry, O_RDWR, 0, mode, true));
}

W_Handle W_TreeOpenFile(W_Handle tree, const char* relative, uint32_t access) {
  Place place;
  if (!PlaceOf(tree, relative, &place) || place.entry.empty()) return 0;
  const int folder = place.folder->get();
  const bool write = access & W_ACCESS_WRITE;
  struct stat st;
  if (fstatat(folder, place.entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return 0;
  if (write && !IsWritableFile(folder, place.entry)) return 0;
  // Readers of the program share reading and writing, as W_FileOpen does.
  const ShareMode mode{((access & W_ACCESS_READ) ? kShareRead : 0u) | (write ? kShareWrite : 0u),
                       kShareRead | kShareWrite};
  return AddFileHandle(OpenSharedAt(folder, place.entry, write ? O_RDWR : O_RDONLY, 0, mode, false));
}
