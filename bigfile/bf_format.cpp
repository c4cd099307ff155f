// The two masks of the format and the byte layout of its fixed records.
#include <algorithm>
#include <cstring>

#include "bigfile/bf_format.h"
#include "bigfile/lzw/lzw.h"

// Converts archive headers and entry fields to and from their stored bytes, and masks or unmasks
// entry bodies and file content in place. Nothing here keeps state or checks buffer sizes, so
// callers must supply enough bytes and unmask with the same length word or file size that masking
// used.
uint64_t BF_MaxBlockExpansion(uint32_t compressed) {
  // Widening before the multiplication keeps large sizes from wrapping; 9 compressed bytes give 9
  // * 8 / 9 + 2 = 10 codes.
  const uint64_t codes = std::min<uint64_t>(uint64_t(compressed) * 8 / 9 + 2, LZW_MAX_DATA_CODES);
  // Sums 1 + 2 + ... + codes, so 10 codes allow 55 bytes.
  return codes * (codes + 1) / 2;
}

void BF_UnmaskEntry(uint8_t* body, size_t size, uint16_t lengthWord) {
  unsigned index = lengthWord & 0x0F;
  for (size_t i = 0; i < size; ++i) {
    // Kept because the next line overwrites the masked byte that selects the next mask.
    const uint8_t stored = body[i];
    body[i] = stored ^ BF_ENTRY_MASK[index];
    index = stored & 0x0F;  // the next index follows the masked byte
  }
}

void BF_MaskEntry(uint8_t* body, size_t size, uint16_t lengthWord) {
  unsigned index = lengthWord & 0x0F;
  for (size_t i = 0; i < size; ++i) {
    body[i] ^= BF_ENTRY_MASK[index];
    // body[i] is already masked here, so both directions follow the same index chain: 0x41 at
    // index 0 becomes 0x7B, and index 11 comes next.
    index = body[i] & 0x0F;
  }
}

void BF_UnmaskContent(uint8_t* bytes, size_t count, uint64_t fileSize) {
  // Only the whole file's size matters, not count or position, so content can be unmasked in
  // separate pieces.
  const uint8_t s = static_cast<uint8_t>(fileSize);
  for (size_t i = 0; i < count; ++i) bytes[i] = BF_UnmaskByte(bytes[i], s);
}

void BF_MaskContent(uint8_t* bytes, size_t count, uint64_t fileSize) {
  const uint8_t s = static_cast<uint8_t>(fileSize);
  for (size_t i = 0; i < count; ++i) bytes[i] = BF_MaskByte(bytes[i], s);
}

void BF_DecodeHeader(const uint8_t* bytes, BF_ArchiveHeader* header) {
  header->magic = BF_GetU32(bytes + 0x00);
  header->version = BF_GetU32(bytes + 0x04);
  header->totalSize = BF_GetU64(bytes + 0x08);
  header->entryCount = BF_GetU32(bytes + 0x10);
  header->directoryOffset = BF_GetU64(bytes + 0x14);
  header->directorySize = BF_GetU32(bytes + 0x1C);
  std::memcpy(header->reserved, bytes + 0x20, sizeof header->reserved);
  header->orderKey = BF_GetU64(bytes + 0x2C);
}

void BF_EncodeHeader(const BF_ArchiveHeader& header, uint8_t* bytes) {
  BF_PutU32(bytes + 0x00, header.magic);
  BF_PutU32(bytes + 0x04, header.version);
  BF_PutU64(bytes + 0x08, header.totalSize);
  BF_PutU32(bytes + 0x10, header.entryCount);
  BF_PutU64(bytes + 0x14, header.directoryOffset);
  BF_PutU32(bytes + 0x1C, header.directorySize);
  std::memcpy(bytes + 0x20, header.reserved, sizeof header.reserved);
  BF_PutU64(bytes + 0x2C, header.orderKey);
}

// The name and its length are not written here.
void BF_EncodeEntryFixed(const BF_EntryInfo& entry, uint8_t* bytes) {
  BF_PutU64(bytes + 0x00, entry.dataOffset);
  BF_PutU32(bytes + 0x08, entry.attributes);
  BF_PutU64(bytes + 0x0C, entry.lastWriteTime);
  BF_PutU64(bytes + 0x14, entry.size);
  BF_PutU32(bytes + 0x1C, entry.reserved);
  BF_PutU32(bytes + 0x20, entry.method);
  BF_PutU32(bytes + 0x24, entry.flags);
}

bool BF_HasChecksums(const BF_ArchiveHeader& header) {
  return std::memcmp(header.reserved, BF_CHECKSUM_MARKER, sizeof BF_CHECKSUM_MARKER) == 0;
}

void BF_SetChecksumMarker(BF_ArchiveHeader* header) {
  // Clears the four bytes the marker does not cover.
  std::memset(header->reserved, 0, sizeof header->reserved);
  std::memcpy(header->reserved, BF_CHECKSUM_MARKER, sizeof BF_CHECKSUM_MARKER);
}
