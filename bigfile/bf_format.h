// The cbf archive format as reader and writer share it: layout constants, the two masks, the
// little-endian field helpers, and the parsing and checking of an archive's header and
// directory from memory. Every field is read and written byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bigfile/bigfile.h"

// ---- Layout ----------------------------------------------------------------------------------
inline constexpr uint32_t BF_ARCHIVE_MAGIC = 0x46474942;  // "BIGF"
inline constexpr uint32_t BF_HEADER_SIZE = 52;
// Version field: the revision in byte 0, the letters "QVR" in bytes 1..3.
inline constexpr uint32_t BF_VERSION_LETTERS = 0x52565100;
inline constexpr uint32_t BF_VERSION_REV0 = BF_VERSION_LETTERS | 0x00;
inline constexpr uint32_t BF_VERSION_REV1 = BF_VERSION_LETTERS | 0x01;
// Revision 2, beyond the described two: a revision 1 archive whose entries may also use
// BF_STORE_ZSTD, and whose directory ends in the archive's zstd dictionary:
//
//   revision 1 entries (masked, with their length words) | dictionary: D bytes | D: 4 bytes
//
// D is 0 when there is none, and at most BF_ZSTD_DICTIONARY_MAX; the header's directory size
// covers all three parts. A BF_STORE_ZSTD file is a block chain laid out as a BF_STORE_BLOCKS one
// (the same 12-byte block headers), each block's stream one zstd frame of the current format that
// states its expanded size U (at most BF_ZSTD_BLOCK_MAX) and is made with the dictionary when
// there is one. The files' CRC-32 are kept as in the other revisions. Readers of revisions 0 and
// 1 refuse the version field, so they never misread such an archive.
inline constexpr uint32_t BF_VERSION_REV2 = BF_VERSION_LETTERS | 0x02;
// The largest block of a zstd chain. The size was measured (bench/bigfile/zstd_bench.cpp): with
// the archive's dictionary, larger blocks shrink a game tree by well under 1%, while 64 KB
// blocks are the copy's chunks, which its lanes then expand straight into place, and keep the
// one-block cache of a random read small.
inline constexpr uint32_t BF_ZSTD_BLOCK_MAX = 0x10000;
inline constexpr uint32_t BF_ZSTD_DICTIONARY_MAX = 0x100000;

// Fixed part of a directory entry before the name (revision 0, and a revision 1 or 2 body).
inline constexpr uint32_t BF_ENTRY_FIXED_SIZE = 40;
// Smallest entry: the fixed part and the name's terminator (plus the length word in revision 1).
inline constexpr uint32_t BF_ENTRY_MIN_SIZE_REV0 = BF_ENTRY_FIXED_SIZE + 1;
inline constexpr uint32_t BF_ENTRY_MIN_SIZE_REV1 = BF_ENTRY_MIN_SIZE_REV0 + 2;
// The longest name a revision 1 body can hold (its length word is 16 bits).
inline constexpr uint32_t BF_NAME_MAX_REV1 = 0xFFFF - BF_ENTRY_MIN_SIZE_REV0;

// The format holds 64-bit file sizes, but the setup program's file list carries 32-bit ones:
// the writer stores no larger file, and the setup program refuses a disk holding one.
inline constexpr uint64_t BF_MAX_INSTALL_SIZE = 0xFFFFFFFFu;
inline constexpr bool BF_FitsInstallSize(uint64_t size) { return size <= BF_MAX_INSTALL_SIZE; }

inline constexpr uint32_t BF_BLOCK_MAGIC = 0x5D2E2E5B;  // "[..]"
inline constexpr uint32_t BF_BLOCK_HEADER_SIZE = 12;

// The longest output a block stream of `compressed` bytes can give: code j stands for at most
// j + 1 bytes, and a stream holds at most one code per 9 bits (two more may come from the zero
// bits the decoder reads past the stream's last byte). A block header claiming more is damaged,
// which bounds what a reader allocates for it.
uint64_t BF_MaxBlockExpansion(uint32_t compressed);

// ---- Masks -----------------------------------------------------------------------------------
// Entry mask table of revision 1 directories.
inline constexpr uint8_t BF_ENTRY_MASK[16] = {0x3A, 0xC5, 0x71, 0x9E, 0x0D, 0xB2, 0x64, 0xE8,
                                              0x17, 0x5B, 0xA9, 0x2F, 0xD4, 0x86, 0x4C, 0xF3};
// Content mask constant of BF_STORE_MASKED files.
inline constexpr uint8_t BF_CONTENT_MASK = 0xA7;

// Unmasks a revision 1 entry body in place; lengthWord is the body's length field L.
void BF_UnmaskEntry(uint8_t* body, size_t size, uint16_t lengthWord);
// The writer's inverse: masks a plain entry body in place.
void BF_MaskEntry(uint8_t* body, size_t size, uint16_t lengthWord);

// Content mask of a masked file; s is the low byte of the file's size.
inline uint8_t BF_UnmaskByte(uint8_t stored, uint8_t s) {
  return static_cast<uint8_t>(static_cast<uint8_t>(stored - BF_CONTENT_MASK + s) ^ s);
}
inline uint8_t BF_MaskByte(uint8_t plain, uint8_t s) {
  return static_cast<uint8_t>(static_cast<uint8_t>(plain ^ s) - s + BF_CONTENT_MASK);
}
void BF_UnmaskContent(uint8_t* bytes, size_t count, uint64_t fileSize);
void BF_MaskContent(uint8_t* bytes, size_t count, uint64_t fileSize);

// ---- Little-endian fields --------------------------------------------------------------------
inline uint16_t BF_GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t BF_GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t BF_GetU64(const uint8_t* p) { return uint64_t(BF_GetU32(p)) | uint64_t(BF_GetU32(p + 4)) << 32; }
inline void BF_PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void BF_PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void BF_PutU64(uint8_t* p, uint64_t v) {
  BF_PutU32(p, static_cast<uint32_t>(v));
  BF_PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}

// ---- Header and directory --------------------------------------------------------------------
struct BF_ArchiveHeader {
  uint32_t magic;
  uint32_t version;
  uint64_t totalSize;
  uint32_t entryCount;
  uint64_t directoryOffset;
  uint32_t directorySize;
  uint8_t reserved[12];
  uint64_t orderKey;
};

// One directory entry as stored (the name points into the directory buffer, NUL-terminated).
struct BF_EntryInfo {
  uint64_t dataOffset;
  uint32_t attributes;
  uint64_t lastWriteTime;
  uint64_t size;
  uint32_t reserved;  // the file's CRC-32 in an archive with checksums (below)
  uint32_t method;
  uint32_t flags;
  const char* name;
  uint32_t nameLength;
};

// ---- Checksums -------------------------------------------------------------------------------
// An archive whose header carries BF_CHECKSUM_MARKER in the first 8 of its 12 reserved bytes
// (offset 0x20; the other 4 are written as zero) holds in every entry's reserved word the CRC-32
// (bigfile/bf_crc.h) of the file's expanded bytes, whatever its storage method. Without the
// marker the reserved word means nothing and no file is checked, so archives of the plain format
// read as they always did; readers that ignore the reserved fields read marked archives too.
inline constexpr uint8_t BF_CHECKSUM_MARKER[8] = {'C', 'R', 'C', '3', '2', ' ', 'v', '1'};

bool BF_HasChecksums(const BF_ArchiveHeader& header);
void BF_SetChecksumMarker(BF_ArchiveHeader* header);

inline uint32_t BF_Revision(const BF_ArchiveHeader& header) { return header.version & 0xFF; }

// Field layout only, no checks: bytes holds BF_HEADER_SIZE bytes.
void BF_DecodeHeader(const uint8_t* bytes, BF_ArchiveHeader* header);
void BF_EncodeHeader(const BF_ArchiveHeader& header, uint8_t* bytes);

// Reads and checks the header at the start of an archive of fileSize bytes: enough bytes, the
// magic, a defined version (and the required one unless it is 0), the total size against the
// file size, a directory inside the file. BF_ERR_FORMAT otherwise.
W_Result BF_ParseHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, uint32_t requiredVersion,
                        BF_ArchiveHeader* header);

// Checks a whole directory of header.directorySize bytes before any of it is used, unmasking
// revision 1 bodies in place. Every entry must lie inside the directory with its name terminated,
// the entry count must fit the bytes, and stored data must lie inside the file (plain and masked
// files whole, block chains by their start). BF_ERR_FORMAT refuses the directory as a whole.
// Empty names pass: inserting them into the merged directory is what refuses them.
W_Result BF_PrepareDirectory(uint8_t* directory, const BF_ArchiveHeader& header, uint64_t fileSize);

// The zstd dictionary of a prepared revision 2 directory (*size 0 when there is none, and for
// the other revisions).
void BF_DirectoryDictionary(const uint8_t* directory, const BF_ArchiveHeader& header, const uint8_t** bytes,
                            uint32_t* size);

// Reads the entry at *cursor of a prepared directory and moves the cursor to the next entry.
// In revisions 1 and 2 a stored method 0 reads as BF_STORE_MASKED.
void BF_ReadEntry(const uint8_t* directory, uint32_t revision, uint32_t* cursor, BF_EntryInfo* entry);

// Fills the 40 fixed bytes of a plain entry (the writer's side of BF_ReadEntry).
void BF_EncodeEntryFixed(const BF_EntryInfo& entry, uint8_t* bytes);
