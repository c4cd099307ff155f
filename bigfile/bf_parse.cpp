// Checking an archive's header and directory before anything of it is used. The directory's
// own fields (entry count, directory size, name terminators, data offsets) are all outside
// input: a directory that does not hold together is refused whole.
#include <cstring>

#include "bigfile/bf_format.h"

namespace {

// Stored data must lie inside the archive. A block chain is checked by its start only: its
// length is known only by walking it, which the reader does block by block.
bool iDataInsideFile(uint32_t method, uint32_t revision, uint64_t offset, uint64_t size, uint64_t fileSize) {
  if (offset > fileSize) return false;
  if (method == BF_STORE_ZSTD && revision == 2) method = BF_STORE_BLOCKS;  // the same chain
  switch (method) {
    case BF_STORE_PLAIN:
    case BF_STORE_MASKED:
      return size <= fileSize - offset;
    case BF_STORE_BLOCKS:
      return size == 0 || fileSize - offset >= BF_BLOCK_HEADER_SIZE;
    default:
      return true;  // the reader delivers nothing of an unknown method
  }
}

// Checks one plain entry (fixed part and name) of `available` bytes; its size goes to *used.
bool iCheckPlainEntry(const uint8_t* entry, size_t available, uint32_t revision, uint64_t fileSize, size_t* used) {
  if (available < BF_ENTRY_MIN_SIZE_REV0) return false;
  const void* end = std::memchr(entry + BF_ENTRY_FIXED_SIZE, 0, available - BF_ENTRY_FIXED_SIZE);
  if (!end) return false;
  *used = static_cast<size_t>(static_cast<const uint8_t*>(end) - entry) + 1;
  return iDataInsideFile(BF_GetU32(entry + 0x20), revision, BF_GetU64(entry + 0x00), BF_GetU64(entry + 0x14),
                         fileSize);
}

// The bytes of a revision 2 directory before its dictionary, or false when the dictionary's
// length does not fit the directory or the format.
bool iEntriesSize(const uint8_t* directory, size_t size, size_t* entries) {
  if (size < 4) return false;
  const uint32_t dictionary = BF_GetU32(directory + size - 4);
  if (dictionary > BF_ZSTD_DICTIONARY_MAX || dictionary > size - 4) return false;
  *entries = size - 4 - dictionary;
  return true;
}

}  // namespace

W_Result BF_ParseHeader(const uint8_t* bytes, size_t size, uint64_t fileSize, uint32_t requiredVersion,
                        BF_ArchiveHeader* header) {
  if (!bytes || !header || size < BF_HEADER_SIZE) return BF_ERR_FORMAT;
  BF_ArchiveHeader parsed;
  BF_DecodeHeader(bytes, &parsed);
  if (parsed.magic != BF_ARCHIVE_MAGIC || parsed.totalSize != fileSize) return BF_ERR_FORMAT;
  if (requiredVersion != 0 && parsed.version != requiredVersion) return BF_ERR_FORMAT;
  if (parsed.version != BF_VERSION_REV0 && parsed.version != BF_VERSION_REV1 && parsed.version != BF_VERSION_REV2)
    return BF_ERR_FORMAT;
  if (parsed.directoryOffset > fileSize || parsed.directorySize > fileSize - parsed.directoryOffset)
    return BF_ERR_FORMAT;
  *header = parsed;
  return W_OK;
}

W_Result BF_PrepareDirectory(uint8_t* directory, const BF_ArchiveHeader& header, uint64_t fileSize) {
  size_t size = header.directorySize;
  const uint32_t revision = BF_Revision(header);
  if (size > 0 && !directory) return BF_ERR_FORMAT;
  if (revision == 2 && !iEntriesSize(directory, size, &size)) return BF_ERR_FORMAT;
  const uint64_t minimum = revision == 0 ? BF_ENTRY_MIN_SIZE_REV0 : BF_ENTRY_MIN_SIZE_REV1;
  if (uint64_t(header.entryCount) * minimum > size) return BF_ERR_FORMAT;

  size_t cursor = 0;
  for (uint32_t i = 0; i < header.entryCount; ++i) {
    size_t used = 0;
    if (revision == 0) {
      if (!iCheckPlainEntry(directory + cursor, size - cursor, revision, fileSize, &used)) return BF_ERR_FORMAT;
      cursor += used;
    } else {
      if (size - cursor < 2) return BF_ERR_FORMAT;
      const uint16_t length = BF_GetU16(directory + cursor);
      if (length > size - cursor - 2) return BF_ERR_FORMAT;
      uint8_t* body = directory + cursor + 2;
      BF_UnmaskEntry(body, length, length);
      if (!iCheckPlainEntry(body, length, revision, fileSize, &used)) return BF_ERR_FORMAT;
      cursor += 2 + size_t(length);
    }
  }
  return W_OK;
}

void BF_DirectoryDictionary(const uint8_t* directory, const BF_ArchiveHeader& header, const uint8_t** bytes,
                            uint32_t* size) {
  size_t entries = 0;
  *bytes = nullptr;
  *size = 0;
  if (BF_Revision(header) != 2 || !iEntriesSize(directory, header.directorySize, &entries)) return;
  *size = static_cast<uint32_t>(header.directorySize - 4 - entries);
  if (*size > 0) *bytes = directory + entries;
}

void BF_ReadEntry(const uint8_t* directory, uint32_t revision, uint32_t* cursor, BF_EntryInfo* entry) {
  const uint8_t* p = directory + *cursor;
  uint32_t step = 0;
  if (revision != 0) {
    step = 2u + BF_GetU16(p);
    p += 2;
  }
  entry->dataOffset = BF_GetU64(p + 0x00);
  entry->attributes = BF_GetU32(p + 0x08);
  entry->lastWriteTime = BF_GetU64(p + 0x0C);
  entry->size = BF_GetU64(p + 0x14);
  entry->reserved = BF_GetU32(p + 0x1C);
  entry->method = BF_GetU32(p + 0x20);
  entry->flags = BF_GetU32(p + 0x24);
  entry->name = reinterpret_cast<const char*>(p + BF_ENTRY_FIXED_SIZE);
  entry->nameLength = static_cast<uint32_t>(std::strlen(entry->name));
  if (revision != 0 && entry->method == BF_STORE_PLAIN) entry->method = BF_STORE_MASKED;
  if (revision == 0) step = BF_ENTRY_MIN_SIZE_REV0 + entry->nameLength;
  *cursor += step;
}
