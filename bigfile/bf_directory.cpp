// The merged directory of all mounted archives: entries laid back to back in one reserved arena,
// found through an array of pointers sorted by name.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "bigfile/bf_internal.h"
#include "platform/w_system.h"

namespace {

// Entry fields at their offsets; the arena keeps no alignment.
template <typename T>
void iPut(uint8_t*& at, T value) {
  std::memcpy(at, &value, sizeof value);
  at += sizeof value;
}
template <typename T>
void iGet(const uint8_t*& at, T* value) {
  std::memcpy(value, at, sizeof *value);
  at += sizeof *value;
}

void iStoreEntry(uint8_t* at, const BF_DirEntry& e) {
  iPut(at, e.archive);
  iPut(at, e.dataOffset);
  iPut(at, e.attributes);
  iPut(at, e.lastWriteTime);
  iPut(at, e.reserved);
  iPut(at, e.size);
  iPut(at, e.method);
  iPut(at, e.flags);
  iPut(at, e.checksummed);
}

// Names are NUL-terminated and hold no NUL, so the byte order of strcmp is BF_CompareNames'.
inline int iCompare(const uint8_t* entry, const char* name) { return std::strcmp(BF_iEntryName(entry), name); }

// Makes room for `bytes` more at the used end of the arena, committing 32 KB steps behind the
// committed part.
bool iReserve(BF_Directory* dir, size_t bytes) {
  while (dir->used + bytes > dir->committed) {
    if (dir->committed + BF_COMMIT_STEP > BF_ARENA_RESERVE) return false;
    if (W_CommitMemory(dir->arena + dir->committed, BF_COMMIT_STEP) != W_OK) return false;
    dir->committed += BF_COMMIT_STEP;
  }
  return true;
}

// Grows the pointer array in 64 KB steps until it holds `pointers` (copying into a new array).
bool iGrowPointers(BF_Directory* dir, size_t pointers) {
  const size_t needed = pointers * sizeof(uint8_t*);
  if (needed <= dir->sortedBytes) return true;
  const size_t bytes = (needed + BF_POINTERS_STEP - 1) / BF_POINTERS_STEP * BF_POINTERS_STEP;
  auto* grown = static_cast<uint8_t**>(W_AllocNamed(bytes, "BF directory", W_TAG_BIGFILE));
  if (!grown) return false;
  if (dir->count) W_Copy(grown, dir->sorted, dir->count * sizeof(uint8_t*));
  W_Free(dir->sorted);
  dir->sorted = grown;
  dir->sortedBytes = bytes;
  return true;
}

// The binary search over the sorted pointers: lo and hi close in on the name; the exact form
// succeeds only on an equal entry. An empty table finds nothing.
bool iSearch(const BF_Directory* dir, const char* name, uint32_t* index) {
  if (dir->count == 0) return false;
  uint32_t lo = 0;
  uint32_t hi = dir->count - 1;
  while (lo != hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const int order = iCompare(dir->sorted[mid], name);
    if (order == 0) {
      *index = mid;
      return true;
    }
    if (order > 0)
      hi = mid;
    else
      lo = lo == mid ? mid + 1 : mid;
  }
  *index = lo;
  return iCompare(dir->sorted[lo], name) == 0;
}


// A pointer's sort record: 16 bytes of its name from where the names to sort start to differ,
// in an order that compares as the bytes do, so that the sort reads its records one after
// another and goes to the names themselves, scattered over the arena, only for records alike
// in those bytes. Shuffled names then cost about what sorted ones do.
struct SortRecord {
  uint64_t high, low;
  uint8_t* entry;
};

uint64_t iKeyAt(const char* name, size_t length, size_t from) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) key = key << 8 | (from + i < length ? uint8_t(name[from + i]) : 0);
  return key;
}

// Sorts the entries by name, stably, and keeps the first of each name. False without memory
// for the records.
bool iSortByName(std::vector<uint8_t*>* entries) {
  if (entries->size() < 2) return true;
  const char* first = BF_iEntryName((*entries)[0]);
  size_t common = std::strlen(first);
  for (const uint8_t* entry : *entries) {
    const char* name = BF_iEntryName(entry);
    size_t same = 0;
    while (same < common && name[same] == first[same]) ++same;
    common = same;
  }
  std::vector<SortRecord> records;
  try {
    records.reserve(entries->size());
    for (uint8_t* entry : *entries) {
      const char* name = BF_iEntryName(entry);
      const size_t length = std::strlen(name);
      records.push_back({iKeyAt(name, length, common), iKeyAt(name, length, common + 8), entry});
    }
    // Names hold no NUL: a name that ends inside the key has zeros there, and only a name that
    // goes on past the key can differ from one of the same key later on.
    const auto order = [common](const SortRecord& a, const SortRecord& b) {
      if (a.high != b.high) return a.high < b.high ? -1 : 1;
      if (a.low != b.low) return a.low < b.low ? -1 : 1;
      if (!(a.low & 0xFF)) return 0;  // both end inside the key: the same name
      return std::strcmp(BF_iEntryName(a.entry) + common + 16, BF_iEntryName(b.entry) + common + 16);
    };
    std::stable_sort(records.begin(), records.end(),
                     [&order](const SortRecord& a, const SortRecord& b) { return order(a, b) < 0; });
    entries->clear();
    for (size_t i = 0; i < records.size(); ++i)
      if (i == 0 || order(records[i - 1], records[i]) != 0) entries->push_back(records[i].entry);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

int BF_CompareNames(const char* a, const char* b) {
  const int order = std::strcmp(a ? a : "", b ? b : "");
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void BF_iLoadEntry(const uint8_t* at, BF_DirEntry* e) {
  iGet(at, &e->archive);
  iGet(at, &e->dataOffset);
  iGet(at, &e->attributes);
  iGet(at, &e->lastWriteTime);
  iGet(at, &e->reserved);
  iGet(at, &e->size);
  iGet(at, &e->method);
  iGet(at, &e->flags);
  iGet(at, &e->checksummed);
}

bool BF_iDirectoryCreate(BF_Directory* dir) {
  *dir = BF_Directory{};
  dir->arena = static_cast<uint8_t*>(W_ReserveMemory(BF_ARENA_RESERVE));
  if (!dir->arena) return false;
  if (!iGrowPointers(dir, 1)) {
    W_ReleaseMemory(dir->arena, BF_ARENA_RESERVE);
    dir->arena = nullptr;
    return false;
  }
  return true;
}

void BF_iDirectoryDestroy(BF_Directory* dir) {
  W_Free(dir->sorted);
  if (dir->arena) W_ReleaseMemory(dir->arena, BF_ARENA_RESERVE);
  *dir = BF_Directory{};
}

// The arena never shrinks: a rebuild lays its entries over the committed part from its start.
void BF_iDirectoryClear(BF_Directory* dir) {
  dir->count = 0;
  dir->used = 0;
}

const uint8_t* BF_iLookup(const BF_Directory* dir, const char* upperName) {
  uint32_t index = 0;
  return iSearch(dir, upperName, &index) ? dir->sorted[index] : nullptr;
}

// The entries are laid in the arena one after another; a name the directory already holds is
// skipped with its space reused by the next. The new pointers are then sorted (stably, so that
// of two equal names in one archive the first stays), and merged into the sorted array from its
// end. That keeps a whole archive at n log n where inserting name by name shifts the array for
// every entry of an archive that is not in name order.
W_Result BF_iAddArchiveEntries(BF_Directory* dir, const uint8_t* directory, const BF_ArchiveHeader& header,
                               W_Handle archive) {
  const size_t usedBefore = dir->used;
  std::vector<uint8_t*> fresh;
  try {
    fresh.reserve(header.entryCount);
  } catch (const std::bad_alloc&) {
    return BF_ERR_MEMORY;
  }
  auto refuse = [&](W_Result code) {
    dir->used = usedBefore;
    return code;
  };

  const uint32_t revision = BF_Revision(header);
  const uint8_t checksummed = BF_HasChecksums(header) ? 1 : 0;
  uint32_t cursor = 0;
  for (uint32_t i = 0; i < header.entryCount; ++i) {
    BF_EntryInfo info;
    BF_ReadEntry(directory, revision, &cursor, &info);
    if (info.nameLength == 0) return refuse(BF_ERR_DIRECTORY);
    const size_t size = BF_ENTRY_NAME_OFFSET + info.nameLength + 1;
    if (!iReserve(dir, size)) return refuse(BF_ERR_DIRECTORY);
    uint8_t* at = dir->arena + dir->used;
    char* name = reinterpret_cast<char*>(at + BF_ENTRY_NAME_OFFSET);
    std::memcpy(name, info.name, info.nameLength + 1);
    BF_iUpper(name);
    if (BF_iLookup(dir, name)) continue;
    iStoreEntry(at, BF_DirEntry{archive, info.dataOffset, info.attributes, info.lastWriteTime, info.reserved,
                                info.size, info.method, info.flags, checksummed});
    dir->used += size;
    fresh.push_back(at);
  }

  const auto less = [](const uint8_t* a, const uint8_t* b) {
    return std::strcmp(BF_iEntryName(a), BF_iEntryName(b)) < 0;
  };
  if (!iSortByName(&fresh)) return refuse(BF_ERR_MEMORY);
  if (fresh.empty()) return W_OK;
  if (!iGrowPointers(dir, size_t(dir->count) + fresh.size() + 2)) return refuse(BF_ERR_MEMORY);

  // Merge from the back: neither input holds a name of the other.
  size_t a = dir->count;
  size_t b = fresh.size();
  size_t out = a + b;
  while (b > 0) {
    if (a > 0 && less(fresh[b - 1], dir->sorted[a - 1]))
      dir->sorted[--out] = dir->sorted[--a];
    else
      dir->sorted[--out] = fresh[--b];
  }
  dir->count += static_cast<uint32_t>(fresh.size());
  return W_OK;
}
