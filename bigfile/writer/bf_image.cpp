// Reading an archive image in memory, strictly.
#include "bigfile/writer/bf_image.h"

#include <algorithm>
#include <new>

#include "bigfile/lzw/lzw.h"

W_Result BFW_OpenImage(const uint8_t* bytes, size_t size, BFW_Image* image) {
  if (!image) return W_ERR_PARAM;
  *image = BFW_Image{};
  BF_ArchiveHeader header;
  W_Result result = BF_ParseHeader(bytes, size, size, 0, &header);
  if (result != W_OK) return result;
  try {
    std::vector<uint8_t> directory(bytes + header.directoryOffset,
                                   bytes + header.directoryOffset + header.directorySize);
    result = BF_PrepareDirectory(directory.data(), header, size);
    if (result != W_OK) return result;
    std::vector<BF_EntryInfo> entries(header.entryCount);
    uint32_t cursor = 0;
    for (auto& entry : entries) BF_ReadEntry(directory.data(), BF_Revision(header), &cursor, &entry);
    image->header = header;
    image->directory = std::move(directory);
    image->entries = std::move(entries);
    // The names point into the vector's buffer, which moving keeps in place.
  } catch (const std::bad_alloc&) {
    return W_ERR_MEMORY;
  }
  return W_OK;
}

W_Result BFW_ExpandFile(const uint8_t* bytes, size_t size, const BF_EntryInfo& entry, const BFW_PieceFn& piece) {
  if (entry.dataOffset > size) return BF_ERR_FORMAT;
  const uint8_t* data = bytes + entry.dataOffset;
  const uint64_t available = size - entry.dataOffset;
  if (entry.method == BF_STORE_PLAIN || entry.method == BF_STORE_MASKED) {
    if (entry.size > available) return BF_ERR_FORMAT;
    if (entry.method == BF_STORE_PLAIN) return piece(data, static_cast<size_t>(entry.size)) ? W_OK : BF_ERR_IO;
    std::vector<uint8_t> plain;
    constexpr size_t kPiece = 0x10000;
    for (uint64_t done = 0; done < entry.size;) {
      const size_t count = static_cast<size_t>(std::min<uint64_t>(kPiece, entry.size - done));
      try {
        plain.assign(data + done, data + done + count);
      } catch (const std::bad_alloc&) {
        return W_ERR_MEMORY;
      }
      BF_UnmaskContent(plain.data(), count, entry.size);
      if (!piece(plain.data(), count)) return BF_ERR_IO;
      done += count;
    }
    return W_OK;
  }
  if (entry.method != BF_STORE_BLOCKS) return BF_ERR_FORMAT;

  // Walk the chain's headers first, so that nothing is decoded from a chain that does not hold.
  uint64_t at = 0, expanded = 0;
  while (expanded < entry.size) {
    if (available - at < BF_BLOCK_HEADER_SIZE) return BF_ERR_FORMAT;
    const uint8_t* block = data + at;
    const uint32_t compressed = BF_GetU32(block + 4), length = BF_GetU32(block + 8);
    if (BF_GetU32(block) != BF_BLOCK_MAGIC || compressed > available - at - BF_BLOCK_HEADER_SIZE)
      return BF_ERR_FORMAT;
    if (length == 0 || length > entry.size - expanded || length > BF_MaxBlockExpansion(compressed)) return BF_ERR_FORMAT;
    expanded += length;
    at += BF_BLOCK_HEADER_SIZE + uint64_t(compressed);
  }

  std::vector<uint8_t> buffer;
  at = 0;
  for (expanded = 0; expanded < entry.size;) {
    const uint8_t* block = data + at;
    const uint32_t compressed = BF_GetU32(block + 4), length = BF_GetU32(block + 8);
    try {
      if (buffer.size() < length) buffer.resize(length);
    } catch (const std::bad_alloc&) {
      return W_ERR_MEMORY;
    }
    LZW_Decoder* decoder = LZW_CreateDecoder(buffer.data(), length, block + BF_BLOCK_HEADER_SIZE, compressed);
    if (!decoder) return W_ERR_MEMORY;
    const bool ok = LZW_Decode(decoder) && LZW_GetProduced(decoder) == length;
    LZW_DestroyDecoder(decoder);
    if (!ok) return BF_ERR_FORMAT;
    if (!piece(buffer.data(), length)) return BF_ERR_IO;
    expanded += length;
    at += BF_BLOCK_HEADER_SIZE + uint64_t(compressed);
  }
  return W_OK;
}
