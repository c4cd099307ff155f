// Search: every name matching a wildcard pattern on disk and in the mounted archives, collected
// once into a result block that BF_FindNext hands out name by name.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

#include "bigfile/bf_internal.h"
#include "platform/w_file.h"
#include "platform/w_string.h"
#include "platform/w_system.h"

namespace {

constexpr size_t kFindReserve = 0x4000000;  // 64 MB of address space per result set
constexpr size_t kFindStep = 0x8000;        // committed 32 KB at a time
constexpr size_t kNameMax = BF_FIND_NAME_MAX;  // a result entry's length is one byte

struct iResults {
  BF_FindData* data;
  bool dedupe;  // disk and archive names may meet; archive names alone are unique already
  // The names already in the block, which never moves.
  std::unordered_set<std::string_view> seen;
};

// Appends a name unless it is there already. A name too long for a result entry is left out
// rather than cut into another name; so is everything once the block is full.
void iAdd(iResults& results, const char* name, size_t length) {
  if (length == 0 || length > kNameMax) return;
  if (results.dedupe && results.seen.count(std::string_view(name, length))) return;
  BF_FindData* d = results.data;
  while (d->used + length + 2 > d->committed) {
    if (d->committed + kFindStep > kFindReserve || W_CommitMemory(d->block + d->committed, kFindStep) != W_OK)
      return;
    d->committed += static_cast<uint32_t>(kFindStep);
  }
  uint8_t* at = d->block + d->used;
  at[0] = static_cast<uint8_t>(length);
  std::memcpy(at + 1, name, length);
  at[1 + length] = 0;
  d->used += static_cast<uint32_t>(length + 2);
  if (results.dedupe) results.seen.insert(std::string_view(reinterpret_cast<const char*>(at + 1), length));
}

const char* iFilePart(const char* name) {
  const char* slash = std::strrchr(name, '\\');
  return slash ? slash + 1 : name;
}

// The sorted directory in order: names in D or below it; a recursive search matches their file
// part against F, a plain one the whole name against P (so only D's direct contents match).
void iArchiveSearch(iResults& results, const char* pattern, size_t dirLength, const char* filePattern,
                    bool recursive) {
  const BF_Directory& dir = g_BF.directory;
  const bool all = recursive && std::strcmp(pattern, "*.*") == 0;
  for (uint32_t i = 0; i < dir.count; ++i) {
    const char* name = BF_iEntryName(dir.sorted[i]);
    if (!all) {
      if (std::strncmp(name, pattern, dirLength) != 0) continue;
      if (!(recursive ? BF_MatchWildcard(iFilePart(name), filePattern) : BF_MatchWildcard(name, pattern))) continue;
    }
    iAdd(results, name, std::strlen(name));
  }
}

// Below the current directory: `path` holds the directory being searched (length pathLength,
// room for W_MAX_PATH). Subdirectories first, depth first, then the directory's own files.
void iDiskSearch(iResults& results, char* path, size_t pathLength, const char* filePattern, bool recursive) {
  W_FindData found;
  if (recursive && pathLength + 3 < W_MAX_PATH) {
    std::memcpy(path + pathLength, "*.*", 4);
    if (const W_Handle find = W_FindFirst(path, &found)) {
      do {
        if (!(found.attributes & W_ATTR_DIRECTORY) || found.name[0] == '.') continue;
        const size_t length = std::strlen(found.name);
        if (pathLength + length + 1 >= W_MAX_PATH) continue;
        std::memcpy(path + pathLength, found.name, length);
        path[pathLength + length] = '\\';
        path[pathLength + length + 1] = 0;
        iDiskSearch(results, path, pathLength + length + 1, filePattern, true);
      } while (W_FindNext(find, &found));
      W_FindClose(find);
    }
  }
  const size_t patternLength = std::strlen(filePattern);
  if (pathLength + patternLength < W_MAX_PATH) {
    std::memcpy(path + pathLength, filePattern, patternLength + 1);
    if (const W_Handle find = W_FindFirst(path, &found)) {
      char name[W_MAX_PATH];
      do {
        if (found.attributes & W_ATTR_DIRECTORY) continue;
        const size_t length = std::strlen(found.name);
        if (pathLength + length >= W_MAX_PATH) continue;
        std::memcpy(name, path, pathLength);
        std::memcpy(name + pathLength, found.name, length + 1);
        BF_iUpper(name);
        iAdd(results, name, pathLength + length);
      } while (W_FindNext(find, &found));
      W_FindClose(find);
    }
  }
  path[pathLength] = 0;
}

// A configured directory made current, without its final backslash (a drive's root keeps it).
bool iEnter(const char* dir, int length) {
  char path[W_MAX_PATH];
  std::memcpy(path, dir, static_cast<size_t>(length) + 1);
  if (length > 1 && path[length - 1] == '\\' && path[length - 2] != ':') path[length - 1] = 0;
  return W_SetCurrentDirectory(path) == W_OK;
}

}  // namespace

const char* BF_FindFirst(const char* pattern, int recursive, BF_FindData* data) {
  if (!data) return nullptr;
  *data = BF_FindData{0, 0, nullptr, 0};
  if (!g_BF.started || !pattern) return nullptr;
  char upper[W_MAX_PATH];
  if (W_StrCopyN(upper, sizeof upper, pattern) < 0) return nullptr;
  BF_iUpper(upper);
  data->block = static_cast<uint8_t*>(W_ReserveMemory(kFindReserve));
  if (!data->block) return nullptr;

  const size_t dirLength = static_cast<size_t>(iFilePart(upper) - upper);
  const char* filePattern = upper + dirLength;
  char path[W_MAX_PATH];
  auto diskSearch = [&](iResults& results) {
    std::memcpy(path, upper, dirLength);
    path[dirLength] = 0;
    iDiskSearch(results, path, dirLength, filePattern, recursive != 0);
  };

  try {
    iResults results{data, !g_BF.archivesOnly, {}};
    if (g_BF.archivesOnly) {
      iArchiveSearch(results, upper, dirLength, filePattern, recursive != 0);
    } else {
      W_WChar remembered[W_MAX_PATH];
      const bool canReturn = BF_iGetCurrentDirW(remembered, W_MAX_PATH) > 0;
      if (!g_BF.diskFirst) iArchiveSearch(results, upper, dirLength, filePattern, recursive != 0);
      diskSearch(results);
      if (canReturn) {
        if (g_BF.rootLength && iEnter(g_BF.root, g_BF.rootLength)) diskSearch(results);
        if (g_BF.secondLength && iEnter(g_BF.second, g_BF.secondLength)) diskSearch(results);
        BF_iSetCurrentDirW(remembered);
      }
      if (g_BF.diskFirst) iArchiveSearch(results, upper, dirLength, filePattern, recursive != 0);
    }
  } catch (const std::bad_alloc&) {
    // Without memory for the duplicate check the set ends with what it holds.
  }
  return BF_FindNext(data);
}

const char* BF_FindNext(BF_FindData* data) {
  if (!data || !data->block) return nullptr;
  if (data->cursor >= data->used) {
    BF_FindClose(data);
    return nullptr;
  }
  uint8_t* at = data->block + data->cursor;
  data->cursor += at[0] + 2u;
  return reinterpret_cast<const char*>(at + 1);
}

void BF_FindClose(BF_FindData* data) {
  if (!data || !data->block) return;
  W_ReleaseMemory(data->block, kFindReserve);
  data->block = nullptr;
}

void BF_ForEachArchivedName(const char* prefix, BF_NameVisit visit, void* context) {
  if (!g_BF.started || !prefix || !visit) return;
  std::string upper(prefix);
  for (char& c : upper) c = BF_iUpperChar(c);
  // The names beginning with the prefix stand together in the sorted directory, from the first
  // name not smaller than the prefix on.
  const BF_Directory& dir = g_BF.directory;
  uint8_t* const* begin = dir.sorted;
  uint8_t* const* end = begin + dir.count;
  uint8_t* const* at = std::lower_bound(begin, end, upper, [](const uint8_t* entry, const std::string& p) {
    return std::strcmp(BF_iEntryName(entry), p.c_str()) < 0;
  });
  for (; at != end; ++at) {
    const char* name = BF_iEntryName(*at);
    if (std::strncmp(name, upper.c_str(), upper.size()) != 0 || !visit(name, context)) return;
  }
}

int BF_MatchWildcard(const char* name, const char* pattern) {
  if (!name || !pattern) return 0;
  const size_t nameLength = std::strlen(name);
  const size_t patternLength = std::strlen(pattern);
  if (patternLength > nameLength + 2) return 0;
  const size_t nameDir = static_cast<size_t>(iFilePart(name) - name);
  const size_t patternDir = static_cast<size_t>(iFilePart(pattern) - pattern);
  if (nameDir != patternDir) return 0;
  for (size_t k = 0; k < nameDir; ++k)
    if (BF_iUpperChar(name[k]) != BF_iUpperChar(pattern[k])) return 0;
  // The first star goes to the extension's dot: the last dot of the file part that does not
  // begin it. A dot in a directory's name is not an extension.
  size_t dot = nameLength;
  for (size_t k = nameLength; k > nameDir + 1; --k) {
    if (name[k - 1] == '.') {
      dot = k - 1;
      break;
    }
  }
  size_t i = 0;
  size_t j = 0;
  bool firstStar = true;
  for (; i < patternLength && j < nameLength; ++i) {
    const char c = BF_iUpperChar(pattern[i]);
    if (c == '*') {
      j = firstStar ? dot : nameLength;
      firstStar = false;
    } else if (c == '?') {
      ++j;
    } else {
      if (c != BF_iUpperChar(name[j])) return 0;
      ++j;
    }
  }
  if (i >= patternLength) return j >= nameLength;
  return pattern[i] == '.' && pattern[i + 1] == '*';
}
