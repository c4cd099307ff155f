// BigFile: the system's virtual file system over the mounted cbf archives and the disk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/w_base.h"

// Result codes of mounting and unmounting (they share W_Result with the platform codes).
inline constexpr W_Result BF_ERR_MEMORY = 0x10000001;
inline constexpr W_Result BF_ERR_DIRECTORY = 0x10000003;
inline constexpr W_Result BF_ERR_IO = 0x10000006;
inline constexpr W_Result BF_ERR_FORMAT = 0x10000007;
inline constexpr W_Result BF_ERR_LIST = 0x1000000B;
inline constexpr W_Result BF_ERR_NOT_INIT = 0x1000000D;

// How a file's bytes are stored in an archive.
inline constexpr uint32_t BF_STORE_PLAIN = 0;
inline constexpr uint32_t BF_STORE_BLOCKS = 1;
inline constexpr uint32_t BF_STORE_MASKED = 2;
// Beyond the described methods: a block chain whose streams are zstd frames, read in revision 2
// archives only (bigfile/bf_format.h). Elsewhere it is an unknown method, which reads nothing.
inline constexpr uint32_t BF_STORE_ZSTD = 3;

// Mount modes of BF_LoadArchive.
inline constexpr int BF_MOUNT_NORMAL = 0;
inline constexpr int BF_MOUNT_FIRST = 1;
inline constexpr int BF_MOUNT_BY_KEY = 2;
inline constexpr int BF_MOUNT_LAST = 3;

// ---- Start and end ---------------------------------------------------------------------------
// Called with 1, the name being opened and 0 before every BF_Open.
using BF_OpenNotify = void (*)(int what, const char* name, int unused);

// The start-up record.
struct BF_Config {
  const char* archivePattern;  // kept, not used by BF_Init
  const char* rootDir;         // or null; names are also looked up below it
  const char* secondDir;       // or null; searched too (relative to the root)
  uint32_t diskLookup;         // 0: files are looked up in the archives only
  uint32_t diskFirst;          // look on disk before the archives
  uint32_t reserved;
  uint32_t messages;           // 0: no message box is ever shown, every prompt cancels
  uint32_t requiredVersion;    // the whole version field an archive must carry, 0 for any
  BF_OpenNotify notify;        // or null
};

// 1 when started, 0 when not. A call while started only counts (its record is not read).
int BF_Init(const BF_Config* config);
// Counted stop: the last one closes every open file and unmounts everything. Does nothing when
// not started.
void BF_Exit();

// ---- Mounting --------------------------------------------------------------------------------
// 0 on success, -1 when the file cannot be opened, else a BF_ERR_ code. A refused archive
// leaves nothing of itself in the directory.
int BF_LoadArchive(const char* path, int mode);
int BF_LoadArchiveW(const W_WChar* path, int mode);
// 0 on success, -1 when no mounted archive has that full path, else a BF_ERR_ code.
int BF_UnloadArchive(const char* path);
int BF_UnloadArchiveW(const W_WChar* path);

// Orders names by unsigned byte value, a longer name after its prefix; -1, 0 or 1. Null is "".
int BF_CompareNames(const char* a, const char* b);

// ---- Files -----------------------------------------------------------------------------------
// An open file, on disk or in an archive; 0 is failure.
using BF_Handle = uintptr_t;

// Open flags; they are also the access mask of a disk open (read access is always added).
inline constexpr uint32_t BF_OPEN_READ = 0x80000000u;
inline constexpr uint32_t BF_OPEN_DISK_ONLY = 0x40000000u;  // the write-access bit too
inline constexpr uint32_t BF_OPEN_OWN_HANDLE = 0x00000002u;

// Answers of the retry prompt.
inline constexpr int BF_RETRY = 0x20000000;
inline constexpr int BF_CANCEL = 0x20000001;

// Names longer than 259 characters, and names that make a longer path below the root, are
// refused (0).
BF_Handle BF_Open(const char* name, uint32_t flags);
BF_Handle BF_OpenEx(const char* name, uint32_t flags, int prompt);
// The bytes read; 0 at the end, on error, for a null buffer or a zero length. A damaged block
// chain gives the bytes before the damage.
uint32_t BF_Read(BF_Handle file, void* buffer, uint32_t length);
// Origin 0 from the start, 1 from the position, 2 back from the end. The new position, or all
// ones for an unknown handle or origin, or an offset past the size with origin 2.
uint64_t BF_Seek(BF_Handle file, int64_t offset, int origin);
uint64_t BF_GetSize(BF_Handle file);  // all ones for an unknown handle
void BF_Close(BF_Handle file);        // an unknown handle is ignored
// 1 when the open file comes from an archive that carries checksums; *crc (if not null) then
// receives the CRC-32 (bigfile/bf_crc.h) its bytes must give when read whole. 0 for disk files,
// files of other archives and unknown handles: there is nothing to check them against.
int BF_GetChecksum(BF_Handle file, uint32_t* crc);
struct ZB_Dictionary;
// A block of a block-stored file as it lies in the archive, for a caller that expands it on a
// thread of its own with BF_ExpandStoredBlock, which must give exactly `expanded` bytes.
struct BF_StoredBlock {
  uint32_t compressed;  // bytes of its stream
  uint32_t expanded;
  uint32_t method;      // BF_STORE_BLOCKS (an LZW stream) or BF_STORE_ZSTD (a zstd frame)
  // The archive's zstd dictionary; it lives while the archive is mounted.
  const ZB_Dictionary* dictionary;
};
// The decoders of both block codecs for one thread other than BigFile's (null when they cannot
// be had), and the expansion of one stored block with them: 1 when the stream gave exactly the
// block's bytes into `out` (room for `expanded` bytes), else 0.
struct BF_BlockDecoder;
BF_BlockDecoder* BF_CreateBlockDecoder();
void BF_DestroyBlockDecoder(BF_BlockDecoder* decoder);
int BF_ExpandStoredBlock(BF_BlockDecoder* decoder, const BF_StoredBlock& block, const void* stream, void* out);
// Reads the stream of the block at the file's position into `stream`, when the position stands
// at a block's start, the block expands to at most maxExpanded bytes and its stream fits
// `capacity`: 1, *block describes it and the position moves past it. 2 when the block is over
// either limit: *block gives its sizes, nothing moves. Otherwise 0 and nothing moves: at the end,
// for files not stored in blocks, inside a block, and at a damaged block, all of which BF_Read
// then serves (or reports) as ever. Bytes of `stream` past the block's own, up to `capacity`, may
// be overwritten.
int BF_ReadStoredBlock(BF_Handle file, void* stream, uint32_t capacity, uint32_t maxExpanded, BF_StoredBlock* block);
// 1 if the name opens (no prompt, no notification).
int BF_FileExists(const char* name);
// The size of the named file, or all ones when it does not open.
uint64_t BF_GetFileSize(const char* name);

// Whether a name below the directory can open from disk: 1 when a directory of that name
// exists at a place on disk where opens look (as given, below the root), or when the name
// cannot be looked up in the archives at all. With 0, every name below it opens from the
// archives or not at all, and the two calls below find what BF_Open and BF_GetFileSize find,
// without the disk look-ups that could only miss.
int BF_DirOnDisk(const char* dirName);
// BF_Open and BF_GetFileSize with the archive step of the search order alone.
BF_Handle BF_OpenArchived(const char* name, uint32_t flags);
uint64_t BF_GetArchivedFileSize(const char* name);

// ---- Search ----------------------------------------------------------------------------------
// A result set, owned by the caller. Names are stored back to back in one block of reserved
// address space as a length byte, the name and its NUL.
struct BF_FindData {
  uint32_t used;
  uint32_t cursor;
  uint8_t* block;
  uint32_t committed;
};

// The longest name a search returns: a longer one is passed over, never cut into another name.
inline constexpr size_t BF_FIND_NAME_MAX = 255;
// The first name matching the pattern on disk or in the archives (upper case, relative,
// backslashes), or null. Every name is returned once.
const char* BF_FindFirst(const char* pattern, int recursive, BF_FindData* data);
// The next name, or null after the last (the block is then released).
const char* BF_FindNext(BF_FindData* data);
// Releases the block early; nothing when already released.
void BF_FindClose(BF_FindData* data);
// Calls visit with every name in the mounted archives that begins with `prefix` (ASCII letters
// in either case), upper-cased, in the directory's order, whatever its length or form: the
// names a pattern search would pass over too. Stops early when visit returns 0.
using BF_NameVisit = int (*)(const char* name, void* context);
void BF_ForEachArchivedName(const char* prefix, BF_NameVisit visit, void* context);
// 1 when the name matches the pattern ("*" stands for the part before the extension the first
// time, for the rest of the name after that; "?" for one character).
int BF_MatchWildcard(const char* name, const char* pattern);
