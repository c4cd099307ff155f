// Opening and reading files on disk and in the mounted archives: the search order, the handle
// table, and reads of plain, masked and LZW block-chain files with a one-block cache per file.
#include <algorithm>
#include <cstring>

#include "bigfile/bf_internal.h"
#include "bigfile/lzw/lzw.h"
#include "platform/w_file.h"
#include "platform/w_string.h"

namespace {

constexpr uint32_t kHandlesStep = 512;
// Room the decoder may read past a compressed stream, and past an expanded block.
constexpr uint32_t kSlack = 16;

// ---- Handle table ----------------------------------------------------------------------------

BF_HandlePair* iFindPair(BF_Handle handle) {
  if (!handle) return nullptr;
  BF_HandleTable& table = g_BF.handles;
  for (uint32_t i = 0; i < table.highWater; ++i)
    if (table.pairs[i].handle == handle) return &table.pairs[i];
  return nullptr;
}

bool iGrowHandles(BF_HandleTable* table) {
  const uint32_t capacity = table->capacity + kHandlesStep;
  auto* pairs = static_cast<BF_HandlePair*>(W_AllocNamed(capacity * sizeof(BF_HandlePair), "BF handles", W_TAG_BIGFILE));
  if (!pairs) return false;
  W_Zero(pairs, capacity * sizeof(BF_HandlePair));
  if (table->pairs) W_Copy(pairs, table->pairs, table->capacity * sizeof(BF_HandlePair));
  W_Free(table->pairs);
  table->pairs = pairs;
  table->capacity = capacity;
  return true;
}

// The first free pair below the high-water count, else the pair at it.
bool iRegister(BF_Handle handle, BF_FileRecord* record) {
  BF_HandleTable& table = g_BF.handles;
  for (uint32_t i = 0; i < table.highWater; ++i) {
    if (table.pairs[i].handle == 0) {
      table.pairs[i] = {handle, record};
      return true;
    }
  }
  if (table.highWater + 1 >= table.capacity && !iGrowHandles(&table)) return false;
  table.pairs[table.highWater++] = {handle, record};
  return true;
}

void iRemovePair(BF_HandlePair* pair) {
  BF_HandleTable& table = g_BF.handles;
  *pair = {0, nullptr};
  if (pair != &table.pairs[table.highWater - 1]) return;
  while (table.highWater > 0 && table.pairs[table.highWater - 1].handle == 0) --table.highWater;
}

BF_FileRecord* iNewRecord() {
  auto* record = static_cast<BF_FileRecord*>(W_AllocNamed(sizeof(BF_FileRecord), "BF file", W_TAG_BIGFILE));
  if (record) W_Zero(record, sizeof *record);
  return record;
}

void iFreeRecord(BF_FileRecord* record) {
  ZB_ReleaseDictionary(record->zstd);
  if (record->cache) W_Free(record->cache->buffer);
  W_Free(record->cache);
  W_Free(record);
}

// A disk file or a private archive handle is the record's own; a shared archive handle is not.
void iClosePair(BF_HandlePair* pair) {
  BF_FileRecord* record = pair->record;
  if (record->os == pair->handle) W_FileClose(record->os);
  iRemovePair(pair);
  iFreeRecord(record);
}

// ---- Opening ---------------------------------------------------------------------------------

BF_Handle iOpenDisk(const char* path, uint32_t access, bool own) {
  const W_Handle os = W_FileOpen(path, access, own ? W_OPEN_SEQUENTIAL : 0);
  if (!os) return 0;
  BF_FileRecord* record = iNewRecord();
  if (!record || !iRegister(os, record)) {
    W_Free(record);
    W_FileClose(os);
    return 0;
  }
  record->os = os;
  const uint64_t size = W_FileGetSize(os);
  record->size = size == W_INVALID_SIZE ? 0 : size;
  record->method = BF_STORE_PLAIN;
  record->attributes = W_ATTR_ARCHIVE;
  uint32_t attributes = 0;
  uint64_t written = 0;
  if (W_GetFileInfo(path, &attributes, &written) == W_OK) {
    record->attributes = attributes;
    record->lastWriteTime = written;
  }
  return os;
}

BF_Handle iOpenArchived(const char* upperName, bool own) {
  const uint8_t* entry = BF_iLookup(&g_BF.directory, upperName);
  if (!entry) return 0;
  BF_DirEntry e;
  BF_iLoadEntry(entry, &e);
  BF_FileRecord* record = iNewRecord();
  if (!record) return 0;
  uintptr_t data = 0;
  if (W_ListFind(g_BF.mounts, e.archive, &data) != W_OK) {
    W_Free(record);
    return 0;
  }
  const BF_Archive* archive = reinterpret_cast<const BF_Archive*>(data);
  // The archive's size was checked against its header when it was mounted: asking the system
  // again for every file opened in it would cost a call each.
  record->archiveSize = archive->header.totalSize;
  ZB_Dictionary* zstd = archive->zstd;  // the list keeps it while the archive is mounted
  W_Handle os = e.archive;
  BF_Handle handle = 0;
  if (own) {
    os = BF_iOpenPathW(archive->fullPath, W_ACCESS_READ, W_OPEN_SEQUENTIAL);
    handle = os;
  } else {
    handle = g_BF.nextArchiveHandle++;
  }
  W_ListRelease(g_BF.mounts, e.archive);
  if (!os) {
    W_Free(record);
    return 0;
  }
  if (!iRegister(handle, record)) {
    W_Free(record);
    if (own) W_FileClose(os);
    return 0;
  }
  record->os = os;
  record->dataOffset = e.dataOffset;
  record->size = e.size;
  record->reserved = e.reserved;
  record->method = e.method;
  record->attributes = e.attributes;
  record->lastWriteTime = e.lastWriteTime;
  record->flags = e.flags;
  record->checksummed = e.checksummed != 0;
  record->zstd = ZB_RetainDictionary(zstd);
  return handle;
}

// The name below the root directory (the name itself without one); false when it does not fit.
bool iUnderRoot(const char* name, char (&joined)[W_MAX_PATH]) {
  if (static_cast<size_t>(g_BF.rootLength) + W_StrLen(name) >= W_MAX_PATH) return false;
  W_StrCopy(joined, g_BF.root);
  W_StrCopy(joined + g_BF.rootLength, name);
  return true;
}

bool iArchivesAllowed(const char* upper, uint32_t flags) {
  return !(upper[0] && upper[1] == ':') && !(upper[0] == '\\' && upper[1] == '\\') && !(flags & BF_OPEN_DISK_ONLY);
}

// Which disk steps the search order holds for a name the archives are allowed for.
bool iLooksAsGiven() { return !g_BF.archivesOnly; }
bool iLooksUnderRoot() { return !(g_BF.archivesOnly && g_BF.diskFirst); }

// One pass over the search order; the first step that finds the name decides.
BF_Handle iSearchOpen(const char* name, const char* upper, bool archivesAllowed, uint32_t access, bool own) {
  bool triedAsGiven = false;
  auto asGiven = [&]() -> BF_Handle {
    triedAsGiven = true;
    return iOpenDisk(name, access, own);
  };
  // Without a root directory this is the name itself, which needs no second try.
  auto underRoot = [&]() -> BF_Handle {
    if (g_BF.rootLength == 0) return triedAsGiven ? 0 : iOpenDisk(name, access, own);
    char joined[W_MAX_PATH];
    return iUnderRoot(name, joined) ? iOpenDisk(joined, access, own) : 0;
  };
  auto archive = [&]() -> BF_Handle { return iOpenArchived(upper, own); };

  BF_Handle handle = 0;
  if (!archivesAllowed) {
    if (!(handle = asGiven()) && !g_BF.archivesOnly) handle = underRoot();
  } else if (g_BF.diskFirst) {
    if (g_BF.archivesOnly)
      handle = archive();
    else if (!(handle = asGiven()) && !(handle = underRoot()))
      handle = archive();
  } else {
    if (!(handle = archive()) && (g_BF.archivesOnly || !(handle = asGiven()))) handle = underRoot();
  }
  return handle;
}

// ---- Reading ---------------------------------------------------------------------------------

// Expands one block's stream with the file's codec; it must give exactly its stated length.
bool iExpand(const BF_FileRecord* r, uint8_t* out, uint32_t length, const uint8_t* stream, uint32_t compressed) {
  if (r->method == BF_STORE_ZSTD) {
    if (!g_BF.zstd && !(g_BF.zstd = ZB_CreateDecoder())) return false;
    return ZB_DecodeBlock(g_BF.zstd, r->zstd, out, length, stream, compressed);
  }
  LZW_Decoder* decoder = LZW_CreateDecoder(out, length, stream, compressed);
  if (!decoder) return false;
  const bool ok = LZW_Decode(decoder) && LZW_GetProduced(decoder) == length;
  LZW_DestroyDecoder(decoder);
  return ok;
}

// Whether a block of c stream bytes can expand to u: a header claiming more is damaged, which
// bounds what a reader allocates for it.
bool iPlausible(const BF_FileRecord* r, uint32_t c, uint32_t u) {
  return r->method == BF_STORE_ZSTD ? u <= BF_ZSTD_BLOCK_MAX : u <= BF_MaxBlockExpansion(c);
}

// A buffer of at least `bytes`, replaced by a larger one when needed.
bool iEnsure(uint8_t** buffer, uint32_t* capacity, uint64_t bytes) {
  if (*capacity >= bytes) return true;
  if (bytes > UINT32_MAX) return false;
  W_Free(*buffer);
  *buffer = static_cast<uint8_t*>(W_AllocNamed(static_cast<size_t>(bytes), "BF block", W_TAG_BIGFILE));
  *capacity = *buffer ? static_cast<uint32_t>(bytes) : 0;
  return *buffer != nullptr;
}

// Reads the header of the block that starts `start` bytes into the file and `stream` bytes into
// its chain (or takes it from the read before). False for a damaged block: one that runs past
// its file or its archive.
bool iReadBlockHeader(const BF_FileRecord* r, uint64_t start, uint64_t stream, uint32_t* c, uint32_t* u) {
  const uint64_t room = r->archiveSize - r->dataOffset;  // the parser keeps dataOffset inside
  if (stream > room || room - stream < BF_BLOCK_HEADER_SIZE) return false;
  uint8_t read[BF_BLOCK_HEADER_SIZE];
  const bool known = r->nextHeaderKnown && r->nextHeaderAt == stream;
  const uint8_t* header = known ? r->nextHeader : read;
  if ((!known && BF_iReadFullAt(r->os, r->dataOffset + stream, read, sizeof read) != sizeof read) ||
      BF_GetU32(header) != BF_BLOCK_MAGIC)
    return false;
  *c = BF_GetU32(header + 4);
  *u = BF_GetU32(header + 8);
  return *u <= r->size - start && *c <= room - stream - BF_BLOCK_HEADER_SIZE;
}

// Where a walk of the chain towards position p starts: the cached block or the block after the
// last one walked, whichever is nearer below p, else the chain's start.
void iWalkStart(const BF_FileRecord* r, uint64_t p, uint64_t* start, uint64_t* stream) {
  *start = 0;
  *stream = 0;
  const BF_BlockCache* cache = r->cache;
  if (cache && cache->length > 0 && cache->start <= p) {
    *start = cache->start;
    *stream = cache->streamOffset;
  }
  if (r->walkStart <= p && r->walkStart > *start) {
    *start = r->walkStart;
    *stream = r->walkStream;
  }
}

// Reads n bytes at the file's position through its block chain. Blocks before the position are
// skipped by their headers; a block the request covers from its start expands straight into the
// destination; any other is expanded into the cache buffer and copied from there. A damaged
// block or chain ends the read with the bytes delivered before it.
uint32_t iReadBlocks(BF_FileRecord* r, uint8_t* dst, uint32_t n) {
  uint64_t p = r->position;
  BF_BlockCache* cache = r->cache;
  const bool cached = cache && cache->length > 0;
  if (cached && p >= cache->start && p - cache->start < cache->length && n <= cache->length - (p - cache->start)) {
    std::memcpy(dst, cache->buffer + (p - cache->start), n);
    return n;
  }
  uint64_t start = 0, stream = 0;
  iWalkStart(r, p, &start, &stream);

  uint8_t* compressed = nullptr;
  uint32_t compressedCapacity = 0;
  uint32_t delivered = 0;
  while (n > 0 && start < r->size) {
    uint32_t c = 0, u = 0;
    if (!iReadBlockHeader(r, start, stream, &c, &u)) break;

    if (p - start < u) {
      const uint32_t offset = static_cast<uint32_t>(p - start);
      uint32_t take = 0;
      if (cache && cache->length > 0 && cache->start == start) {
        take = std::min(u - offset, n);
        std::memcpy(dst, cache->buffer + offset, take);
      } else {
        if (!iPlausible(r, c, u)) break;  // more than the stream can hold
        if (!iEnsure(&compressed, &compressedCapacity, uint64_t(c) + kSlack)) break;
        if (BF_iReadFullAt(r->os, r->dataOffset + stream + BF_BLOCK_HEADER_SIZE, compressed, c) != c) break;
        if (offset == 0 && u <= n) {
          if (!iExpand(r, dst, u, compressed, c)) break;
          take = u;
        } else {
          if (!r->cache) {
            r->cache = static_cast<BF_BlockCache*>(W_AllocNamed(sizeof(BF_BlockCache), "BF cache", W_TAG_BIGFILE));
            if (!r->cache) break;
            *r->cache = BF_BlockCache{0, 0, nullptr, 0, 0};
          }
          cache = r->cache;
          cache->length = 0;  // nothing cached until the block is in
          if (!iEnsure(&cache->buffer, &cache->capacity, uint64_t(u) + kSlack)) break;
          if (!iExpand(r, cache->buffer, u, compressed, c)) break;
          *cache = BF_BlockCache{start, stream, cache->buffer, u, cache->capacity};
          take = std::min(u - offset, n);
          std::memcpy(dst, cache->buffer + offset, take);
        }
      }
      p += take;
      dst += take;
      n -= take;
      delivered += take;
    }
    start += u;
    stream += BF_BLOCK_HEADER_SIZE + uint64_t(c);
    r->walkStart = start;
    r->walkStream = stream;
  }
  W_Free(compressed);
  return delivered;
}

}  // namespace

bool BF_iHandlesCreate(BF_HandleTable* table) {
  *table = BF_HandleTable{};
  return iGrowHandles(table);
}

void BF_iHandlesDestroy(BF_HandleTable* table) {
  W_Free(table->pairs);
  *table = BF_HandleTable{};
}

void BF_iCloseFilesOf(W_Handle os) {
  BF_HandleTable& table = g_BF.handles;
  for (uint32_t i = 0; i < table.highWater; ++i) {
    BF_HandlePair& pair = table.pairs[i];
    if (pair.handle != 0 && (os == 0 || pair.record->os == os)) iClosePair(&pair);
  }
}

namespace {

// An open with the whole search order, or with the archive step alone.
BF_Handle iOpen(const char* name, uint32_t flags, int prompt, bool archivedOnly) {
  if (!g_BF.started || !name) return 0;
  char upper[W_MAX_PATH];
  if (W_StrCopyN(upper, sizeof upper, name) < 0) return 0;  // never cut into another name
  BF_iUpper(upper);
  const bool archivesAllowed = iArchivesAllowed(upper, flags);
  if (archivedOnly && !archivesAllowed) return 0;
  const bool own = flags & BF_OPEN_OWN_HANDLE;
  const uint32_t access = (flags | BF_OPEN_READ) & ~BF_OPEN_OWN_HANDLE;
  for (;;) {
    const BF_Handle handle =
        archivedOnly ? iOpenArchived(upper, own) : iSearchOpen(name, upper, archivesAllowed, access, own);
    if (handle) return handle;
    if (!prompt || BF_iPrompt(name) != BF_RETRY) return 0;
  }
}

uint64_t iSizeOf(BF_Handle file) {
  if (!file) return W_INVALID_SIZE;
  const uint64_t size = BF_GetSize(file);
  BF_Close(file);
  return size;
}

bool iIsDirectory(const char* path) {
  const uint32_t attributes = W_GetFileAttributes(path);
  return attributes != W_INVALID_ATTRIBUTES && (attributes & W_ATTR_DIRECTORY);
}

}  // namespace

BF_Handle BF_OpenEx(const char* name, uint32_t flags, int prompt) { return iOpen(name, flags, prompt, false); }

BF_Handle BF_Open(const char* name, uint32_t flags) {
  if (g_BF.started && g_BF.notify) g_BF.notify(1, name, 0);
  return BF_OpenEx(name, flags, 1);
}

BF_Handle BF_OpenArchived(const char* name, uint32_t flags) {
  if (g_BF.started && g_BF.notify) g_BF.notify(1, name, 0);
  return iOpen(name, flags, 1, true);
}

uint64_t BF_GetArchivedFileSize(const char* name) { return iSizeOf(iOpen(name, 0, 1, true)); }

int BF_DirOnDisk(const char* dirName) {
  if (!g_BF.started || !dirName) return 0;
  char upper[W_MAX_PATH];
  if (W_StrCopyN(upper, sizeof upper, dirName) < 0) return 1;  // too long to rule anything out
  BF_iUpper(upper);
  if (!iArchivesAllowed(upper, 0)) return 1;
  // Without a root directory, the name below it is the name as given.
  const bool noRoot = g_BF.rootLength == 0;
  if ((iLooksAsGiven() || (noRoot && iLooksUnderRoot())) && iIsDirectory(dirName)) return 1;
  if (!iLooksUnderRoot() || noRoot) return 0;
  char joined[W_MAX_PATH];
  return !iUnderRoot(dirName, joined) || iIsDirectory(joined);
}

uint32_t BF_Read(BF_Handle file, void* buffer, uint32_t length) {
  if (!length || !buffer || !g_BF.started) return 0;
  BF_HandlePair* pair = iFindPair(file);
  if (!pair) return 0;
  BF_FileRecord* r = pair->record;
  if (r->position >= r->size) return 0;
  length = static_cast<uint32_t>(std::min<uint64_t>(length, r->size - r->position));
  auto* dst = static_cast<uint8_t*>(buffer);
  for (;;) {
    uint32_t count = 0;
    switch (r->method) {
      case BF_STORE_PLAIN:
        count = BF_iReadFullAt(r->os, r->dataOffset + r->position, dst, length);
        break;
      case BF_STORE_MASKED:
        count = BF_iReadFullAt(r->os, r->dataOffset + r->position, dst, length);
        BF_UnmaskContent(dst, count, r->size);
        break;
      case BF_STORE_ZSTD:
        if (!r->zstd) return 0;  // outside revision 2 an unknown method
        [[fallthrough]];
      case BF_STORE_BLOCKS:
        count = iReadBlocks(r, dst, length);
        break;
      default:
        return 0;
    }
    if (count) {
      r->position += count;
      return count;
    }
    if (BF_iPrompt(nullptr) != BF_RETRY) return 0;
  }
}

int BF_ReadStoredBlock(BF_Handle file, void* stream, uint32_t capacity, uint32_t maxExpanded, BF_StoredBlock* block) {
  BF_HandlePair* pair = g_BF.started && stream && block ? iFindPair(file) : nullptr;
  if (!pair) return 0;
  BF_FileRecord* r = pair->record;
  const uint64_t p = r->position;
  const bool blocks = r->method == BF_STORE_BLOCKS || (r->method == BF_STORE_ZSTD && r->zstd);
  if (!blocks || p >= r->size) return 0;
  uint64_t start = 0, at = 0;
  iWalkStart(r, p, &start, &at);
  uint32_t c = 0, u = 0;
  // Only a walk that stands on the position needs no skipping; anything else is BF_Read's.
  if (start != p || !iReadBlockHeader(r, start, at, &c, &u) || u == 0 || !iPlausible(r, c, u)) return 0;
  *block = BF_StoredBlock{c, u, r->method, r->zstd};
  if (u > maxExpanded || c > capacity) return 2;
  // The next block's header follows the stream: where it fits, it comes in the same read.
  const uint64_t streamAt = at + BF_BLOCK_HEADER_SIZE, nextAt = streamAt + c;
  const uint64_t room = r->archiveSize - r->dataOffset;  // iReadBlockHeader keeps nextAt inside
  const uint32_t extra =
      p + u < r->size && capacity - c >= BF_BLOCK_HEADER_SIZE && room - nextAt >= BF_BLOCK_HEADER_SIZE
          ? BF_BLOCK_HEADER_SIZE
          : 0;
  auto* bytes = static_cast<uint8_t*>(stream);
  if (BF_iReadFullAt(r->os, r->dataOffset + streamAt, bytes, c + extra) != c + extra) return 0;
  r->nextHeaderKnown = extra != 0;
  r->nextHeaderAt = nextAt;
  if (extra) std::memcpy(r->nextHeader, bytes + c, extra);
  r->position = p + u;
  r->walkStart = p + u;
  r->walkStream = at + BF_BLOCK_HEADER_SIZE + c;
  return 1;
}

uint64_t BF_Seek(BF_Handle file, int64_t offset, int origin) {
  BF_HandlePair* pair = g_BF.started ? iFindPair(file) : nullptr;
  if (!pair) return W_INVALID_SIZE;
  BF_FileRecord* r = pair->record;
  switch (origin) {
    case 0:
      r->position = static_cast<uint64_t>(offset);
      break;
    case 1:
      r->position += static_cast<uint64_t>(offset);
      break;
    case 2:
      if (static_cast<uint64_t>(offset) > r->size) return W_INVALID_SIZE;
      r->position = r->size - static_cast<uint64_t>(offset);
      break;
    default:
      return W_INVALID_SIZE;
  }
  return r->position;
}

uint64_t BF_GetSize(BF_Handle file) {
  BF_HandlePair* pair = g_BF.started ? iFindPair(file) : nullptr;
  return pair ? pair->record->size : W_INVALID_SIZE;
}

int BF_GetChecksum(BF_Handle file, uint32_t* crc) {
  BF_HandlePair* pair = g_BF.started ? iFindPair(file) : nullptr;
  if (!pair || !pair->record->checksummed) return 0;
  if (crc) *crc = pair->record->reserved;
  return 1;
}

void BF_Close(BF_Handle file) {
  if (BF_HandlePair* pair = g_BF.started ? iFindPair(file) : nullptr) iClosePair(pair);
}

int BF_FileExists(const char* name) {
  const BF_Handle file = BF_OpenEx(name, 0, 0);
  if (!file) return 0;
  BF_Close(file);
  return 1;
}

uint64_t BF_GetFileSize(const char* name) { return iSizeOf(BF_OpenEx(name, 0, 1)); }
