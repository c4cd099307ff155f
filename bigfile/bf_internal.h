// Shared between BigFile's source files: the process-wide state, the merged directory, the
// handle table and the path helpers. Not for other modules.
#pragma once

#include <cstring>

#include "bigfile/bf_format.h"
#include "bigfile/bigfile.h"
#include "bigfile/zstd/zstd_block.h"
#include "platform/w_list.h"

// ---- Merged directory ------------------------------------------------------------------------
inline constexpr size_t BF_ARENA_RESERVE = 0x4000000;  // 64 MB of address space
inline constexpr size_t BF_COMMIT_STEP = 0x8000;       // committed 32 KB at a time
inline constexpr size_t BF_POINTERS_STEP = 0x10000;    // the pointer array grows by 64 KB

// A BF_DirEntry lies in the arena unaligned, so its fields are copied in and out, never
// addressed. Layout: archive handle, data offset, attributes, last write time, reserved word,
// size, method, flags, the checksum flag, then the upper-cased name with its NUL.
struct BF_DirEntry {
  W_Handle archive;
  uint64_t dataOffset;
  uint32_t attributes;
  uint64_t lastWriteTime;
  uint32_t reserved;
  uint64_t size;
  uint32_t method;
  uint32_t flags;
  // Beyond the entry's own fields: 1 when its archive carries checksums, so that the reserved
  // word is the file's CRC-32.
  uint8_t checksummed;
};
inline constexpr size_t BF_ENTRY_NAME_OFFSET = sizeof(W_Handle) + 8 + 4 + 8 + 4 + 8 + 4 + 4 + 1;

inline const char* BF_iEntryName(const uint8_t* entry) {
  return reinterpret_cast<const char*>(entry + BF_ENTRY_NAME_OFFSET);
}
void BF_iLoadEntry(const uint8_t* entry, BF_DirEntry* out);

struct BF_Directory {
  uint32_t count = 0;
  uint8_t** sorted = nullptr;  // ascending by BF_CompareNames
  size_t sortedBytes = 0;      // capacity of `sorted` in bytes
  uint8_t* arena = nullptr;
  size_t committed = 0;
  size_t used = 0;
};

// ---- Open files ------------------------------------------------------------------------------
struct BF_BlockCache {
  uint64_t start;         // expanded offset of the cached block in the file
  uint64_t streamOffset;  // of its block header, from the data offset
  uint8_t* buffer;
  uint32_t length;        // U of the block
  uint32_t capacity;
};

struct BF_FileRecord {
  W_Handle os;  // the disk file, the archive, or a private handle on the archive
  uint64_t dataOffset;
  uint32_t attributes;
  uint64_t lastWriteTime;
  uint32_t reserved;
  uint64_t size;
  uint32_t method;
  uint32_t flags;
  uint64_t position;
  BF_BlockCache* cache;
  // Beyond the record's own fields: the archive's size, which bounds every block read, and the
  // last block the chain walk reached (expanded start, stream offset), so that sequential reads
  // that expand straight into the caller's buffer do not walk the chain from its start again;
  // whether the reserved word is the file's CRC-32 (BF_GetChecksum).
  uint64_t archiveSize;
  uint64_t walkStart;
  uint64_t walkStream;
  bool checksummed;
  // The header of the block at stream offset nextHeaderAt, read along with the stream before it
  // (BF_ReadStoredBlock), so that going on to that block takes one read.
  bool nextHeaderKnown;
  uint64_t nextHeaderAt;
  uint8_t nextHeader[BF_BLOCK_HEADER_SIZE];
  // The dictionary of a revision 2 archive (a reference of the record's own), null elsewhere:
  // only with it does BF_STORE_ZSTD read.
  ZB_Dictionary* zstd;
};

struct BF_HandlePair {
  BF_Handle handle;
  BF_FileRecord* record;
};

struct BF_HandleTable {
  BF_HandlePair* pairs = nullptr;
  uint32_t capacity = 0;
  uint32_t highWater = 0;
};

// ---- Mounted archives ------------------------------------------------------------------------
struct BF_Archive {
  W_Handle os;
  uint32_t flags;
  int mode;
  W_WChar* fullPath;  // upper-cased, owned
  BF_ArchiveHeader header;
  // Beyond the described record: a revision 2 archive's zstd dictionary (possibly empty), loaded
  // when its directory is first read; null for the other revisions.
  ZB_Dictionary* zstd;
};

// ---- The state -------------------------------------------------------------------------------
inline constexpr BF_Handle BF_FIRST_ARCHIVE_HANDLE = 0x02708010;

struct BF_State {
  bool started = false;
  int startCount = 0;  // BF_Init calls not yet balanced by BF_Exit
  bool wideApi = false;
  char root[W_MAX_PATH] = "";
  int rootLength = 0;
  char second[W_MAX_PATH] = "";
  int secondLength = 0;
  bool archivesOnly = false;
  bool diskFirst = false;
  uint32_t messages = 0;
  uint32_t requiredVersion = 0;
  BF_OpenNotify notify = nullptr;
  BF_Directory directory;
  // Where a rebuild reads the archives: it becomes the directory only when every archive was
  // read, so that a refused change leaves the directory as it was. Reserved at the first rebuild.
  BF_Directory spare;
  BF_HandleTable handles;
  BF_Handle nextArchiveHandle = BF_FIRST_ARCHIVE_HANDLE;
  W_List* mounts = nullptr;
  // Expands BigFile's own zstd blocks; made at the first one.
  ZB_Decoder* zstd = nullptr;
};

extern BF_State g_BF;

// ---- Directory (bf_directory.cpp) ------------------------------------------------------------
bool BF_iDirectoryCreate(BF_Directory* dir);
void BF_iDirectoryDestroy(BF_Directory* dir);
void BF_iDirectoryClear(BF_Directory* dir);
// The entry with exactly this upper-cased name, or null.
const uint8_t* BF_iLookup(const BF_Directory* dir, const char* upperName);
// Adds the entries of one prepared archive directory; names already present keep their entry.
// All or nothing: on failure (BF_ERR_DIRECTORY, BF_ERR_MEMORY) the directory is as before.
W_Result BF_iAddArchiveEntries(BF_Directory* dir, const uint8_t* directory, const BF_ArchiveHeader& header,
                               W_Handle archive);

// ---- Handle table and files (bf_file.cpp) ----------------------------------------------------
bool BF_iHandlesCreate(BF_HandleTable* table);
void BF_iHandlesDestroy(BF_HandleTable* table);
// Closes every open file whose record reads through `os` (every open file when os is 0).
void BF_iCloseFilesOf(W_Handle os);

// ---- Paths (bf_mount.cpp) --------------------------------------------------------------------
// Wide-path helpers: the wide platform calls on the NT family, else OEM narrow ones.
W_Handle BF_iOpenPathW(const W_WChar* path, uint32_t access, uint32_t flags);
int BF_iFullPathW(W_WChar* dst, size_t capacity, const W_WChar* path);
int BF_iGetCurrentDirW(W_WChar* dst, size_t capacity);
W_Result BF_iSetCurrentDirW(const W_WChar* path);
// Upper-cases ASCII letters in place.
void BF_iUpper(char* s);
inline char BF_iUpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// Reads until `bytes` are in or the file ends; the count read.
uint32_t BF_iReadFull(W_Handle file, void* buffer, uint32_t bytes);
// The same from `offset` on, whatever the file's position.
uint32_t BF_iReadFullAt(W_Handle file, uint64_t offset, void* buffer, uint32_t bytes);
// Shows the retry prompt (subject to the message flag): BF_RETRY or BF_CANCEL.
int BF_iPrompt(const char* text);
