#include "platform/posix/folder_names.h"

#include <dirent.h>
#include <sys/stat.h>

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

bool StampOf(const std::string& folder, Stamp* stamp) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *stamp = {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
  return true;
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
// changed folder on the next look-up.
Names* Listed(const std::string& folder, const Stamp& stamp) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return nullptr;
  if (g_folders.size() >= kFolders && !g_folders.count(folder)) ForgetLeastRecent();
  Names& names = g_folders[folder];
  names.stamp = stamp;
  names.byFolded.clear();
  while (const dirent* entry = readdir(dir)) names.byFolded.emplace(Folded(entry->d_name), entry->d_name);
  closedir(dir);
  return &names;
}

}  // namespace

bool MatchInFolder(const std::string& folder, const std::string& name, std::string* found) {
  const std::string path = folder.empty() ? "/" : folder;
  Stamp stamp;
  if (!StampOf(path, &stamp)) return false;
  std::lock_guard guard(g_lock);
  auto it = g_folders.find(path);
  Names* names = it != g_folders.end() && it->second.stamp == stamp ? &it->second : Listed(path, stamp);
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

}  // namespace kv_posix
