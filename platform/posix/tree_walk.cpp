#include "platform/posix/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/folder_names.h"
#include "platform/w_tree.h"

namespace kv_posix {
namespace {

// Enough for the folders of any one archive's files; past it they are walked to anew.
constexpr size_t kWalkedFolders = 256;

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

// The entry of the folder that `part` names: the exact name when it is there, else one alike but
// for ASCII case. Empty when there is none. For a name about to be made, a folder whose names are
// kept is asked only them, for one fstat() that shows they still hold, as W_FileCreate does
// (HostPathToMake): the making itself then refuses a name that is there after all.
std::string EntryOf(int folderFd, const std::string& part, bool toMake, struct stat* st = nullptr) {
  struct stat own;
  if (!st) st = &own;
  std::string found;
  if (!toMake || !MatchInKeptOpenFolder(folderFd, part, &found)) {
    if (fstatat(folderFd, part.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) return part;
    if (!MatchInOpenFolder(folderFd, part, &found)) return {};
  }
  if (found.empty() || fstatat(folderFd, found.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) return found;
  // The kept names are older than the folder's times can tell.
  ForgetOpenFolder(folderFd);
  return MatchInOpenFolder(folderFd, part, &found) && !found.empty() &&
                 fstatat(folderFd, found.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0
             ? found
             : std::string();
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

// The folder of the first `count` components, walked to from the deepest one walked to before.
SharedFd WalkTo(TreeObject& tree, const std::vector<std::string>& parts, size_t count) {
  std::vector<std::string> keys(count + 1);
  for (size_t i = 1; i <= count; ++i) keys[i] = keys[i - 1] + (i > 1 ? "\\" : "") + Upper(parts[i - 1]);
  std::lock_guard guard(tree.lock);
  size_t known = count;
  SharedFd folder;
  for (; known > 0; --known) {
    const auto it = tree.walked.find(keys[known]);
    if (it != tree.walked.end()) {
      folder = it->second;
      break;
    }
  }
  if (!folder) folder = tree.folder;
  for (size_t i = known; i < count; ++i) {
    const std::string entry = EntryOf(folder->get(), parts[i], false);
    if (entry.empty()) return nullptr;
    auto next = std::make_shared<const UniqueFd>(OpenFolderAt(folder->get(), entry));
    if (!*next) return nullptr;
    if (tree.walked.size() >= kWalkedFolders) tree.walked.clear();
    tree.walked[keys[i + 1]] = next;
    folder = std::move(next);
  }
  return folder;
}

}  // namespace

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

void TreeObject::Forget() {
  std::lock_guard guard(lock);
  walked.clear();
}

bool Locate(TreeObject& tree, const char* relative, Place* out, bool toMake) {
  std::vector<std::string> parts;
  if (!SplitRelative(relative, &parts)) return false;
  if (parts.empty()) {
    if (!tree.parent) return false;
    out->folder = tree.parent;
    out->entry = out->wanted = tree.name;
    return true;
  }
  out->folder = WalkTo(tree, parts, parts.size() - 1);
  if (!out->folder) return false;
  out->wanted = parts.back();
  out->entry = EntryOf(out->folder->get(), parts.back(), toMake, &out->st);
  return true;
}

int OpenFolderAt(int dirFd, const std::string& name) {
  return openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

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

bool SameIgnoringCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

int KindAt(int folderFd, const std::string& entry) {
  struct stat st;
  if (entry.empty() || fstatat(folderFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return W_TREE_NOTHING;
  if (S_ISLNK(st.st_mode)) return W_TREE_LINK;
  return S_ISDIR(st.st_mode) ? W_TREE_FOLDER : W_TREE_FILE;
}

}  // namespace kv_posix
