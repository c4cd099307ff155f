#include "platform/posix/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace kv_posix {
namespace {

// What tells that a folder is the same and unchanged: entries made, removed or renamed in it
// move its modification and change times.
struct Stamp {
  dev_t device;
  ino_t inode;
  timespec modified, changed;
  bool operator==(const Stamp& o) const {
    return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

bool StampOf(const struct stat& st, Stamp* stamp) {
  if (!S_ISDIR(st.st_mode)) return false;
  *stamp = {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
  return true;
}

bool StampOf(const std::string& folder, Stamp* stamp) {
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && StampOf(st, stamp);
}

bool StampOfOpen(int folderFd, Stamp* stamp) {
  struct stat st;
  return fstat(folderFd, &st) == 0 && StampOf(st, stamp);
}

// A folder known by descriptor is kept under its identity, which no path can spell.
std::string KeyOf(const Stamp& stamp) {
  return "\n" + std::to_string(stamp.device) + ":" + std::to_string(stamp.inode);
}

std::string Folded(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

struct Names {
  Stamp stamp;
  std::unordered_map<std::string, std::string> byFolded;  // the first entry listed wins
  uint64_t used;  // g_uses at the last look-up
};

// An archive may hand out its files in any order of folders, so a copy can go round a few
// hundred of them; past that the folder looked in longest ago is forgotten.
constexpr size_t kFolders = 256;

std::mutex g_lock;
std::unordered_map<std::string, Names> g_folders;
uint64_t g_uses = 0;

// Under g_lock.
void ForgetLeastRecent() {
  auto oldest = g_folders.begin();
  for (auto it = g_folders.begin(); it != g_folders.end(); ++it)
    if (it->second.used < oldest->second.used) oldest = it;
  if (oldest != g_folders.end()) g_folders.erase(oldest);
}

// Under g_lock. The stamp is taken before the listing, so a change made while listing shows as a
// changed folder on the next look-up. `dir` is the folder's open listing, closed here.
Names* Listed(const std::string& folder, const Stamp& stamp, DIR* dir) {
  if (!dir) return nullptr;
  if (g_folders.size() >= kFolders && !g_folders.count(folder)) ForgetLeastRecent();
  Names& names = g_folders[folder];
  names.stamp = stamp;
  names.byFolded.clear();
  while (const dirent* entry = readdir(dir)) names.byFolded.emplace(Folded(entry->d_name), entry->d_name);
  closedir(dir);
  return &names;
}

// Under g_lock: the kept names of the folder while they are still valid, or null.
Names* Kept(const std::string& key, const Stamp& stamp) {
  auto it = g_folders.find(key);
  if (it == g_folders.end()) return nullptr;
  return it->second.stamp == stamp ? &it->second : nullptr;
}

// Under g_lock: the kept names of the folder when they are still valid, else a new listing.
template <typename OpenListing>
bool Match(const std::string& key, const Stamp& stamp, OpenListing open, const std::string& name, std::string* found) {
  Names* names = Kept(key, stamp);
  if (!names) names = Listed(key, stamp, open());
  if (!names) return false;
  names->used = ++g_uses;
  const auto match = names->byFolded.find(Folded(name));
  *found = match == names->byFolded.end() ? std::string() : match->second;
  return true;
}

}  // namespace

bool MatchInFolder(const std::string& folder, const std::string& name, std::string* found) {
  const std::string path = folder.empty() ? "/" : folder;
  Stamp stamp;
  if (!StampOf(path, &stamp)) return false;
  std::lock_guard guard(g_lock);
  return Match(path, stamp, [&] { return opendir(path.c_str()); }, name, found);
}

bool MatchInOpenFolder(int folderFd, const std::string& name, std::string* found) {
  Stamp stamp;
  if (!StampOfOpen(folderFd, &stamp)) return false;
  const auto open = [folderFd]() -> DIR* {
    const int listing = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
    if (!dir && listing >= 0) close(listing);
    return dir;
  };
  std::lock_guard guard(g_lock);
  return Match(KeyOf(stamp), stamp, open, name, found);
}
bool MatchInKeptOpenFolder(int folderFd, const std::string& name, std::string* found) {
  Stamp stamp;
  if (!StampOfOpen(folderFd, &stamp)) return false;
  std::lock_guard guard(g_lock);
  Names* names = Kept(KeyOf(stamp), stamp);
  if (!names) return false;
  names->used = ++g_uses;
  const auto match = names->byFolded.find(Folded(name));
  *found = match == names->byFolded.end() ? std::string() : match->second;
  return true;
}

bool MatchInKeptFolder(const std::string& folder, const std::string& name, std::string* found) {
  {
    std::lock_guard guard(g_lock);
    if (!g_folders.count(folder.empty() ? "/" : folder)) return false;
  }
  return MatchInFolder(folder, name, found);
}

void NoteMadeInFolder(const std::string& folder, const std::string& name) {
  const std::string path = folder.empty() ? "/" : folder;
  std::lock_guard guard(g_lock);
  const auto it = g_folders.find(path);
  if (it == g_folders.end()) return;
  Stamp stamp;
  if (!StampOf(path, &stamp)) {
    g_folders.erase(it);
    return;
  }
  it->second.stamp = stamp;
  it->second.byFolded.emplace(Folded(name), name);
}

namespace {

// Under the folder's new stamp, its kept names with `change` applied; nothing when none are kept.
template <typename Change>
void NoteInOpenFolder(int folderFd, Change change) {
  Stamp stamp;
  if (!StampOfOpen(folderFd, &stamp)) return;
  std::lock_guard guard(g_lock);
  const auto it = g_folders.find(KeyOf(stamp));
  if (it == g_folders.end()) return;
  it->second.stamp = stamp;
  change(it->second.byFolded);
}

}  // namespace

void ForgetOpenFolder(int folderFd) {
  Stamp stamp;
  if (!StampOfOpen(folderFd, &stamp)) return;
  std::lock_guard guard(g_lock);
  g_folders.erase(KeyOf(stamp));
}

void NoteMadeInOpenFolder(int folderFd, const std::string& name) {
  NoteInOpenFolder(folderFd, [&](auto& byFolded) { byFolded.emplace(Folded(name), name); });
}

void NoteRemovedFromOpenFolder(int folderFd, const std::string& name) {
  NoteInOpenFolder(folderFd, [&](auto& byFolded) { byFolded.erase(Folded(name)); });
}

}  // namespace kv_posix
