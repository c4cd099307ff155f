// Reading an archive image in memory, strictly.
#include "bigfile/writer/bf_image.h"

#include <algorithm>
#include <new>

#include "bigfile/lzw/lzw.h"

// Turns an archive held in memory into a parsed directory and then into file contents, one entry
// at a time. BFW_OpenImage has to run first: it fills the BFW_Image with the entries and, for
// revision 2, the dictionary. Both BFW_ExpandFile overloads then lead to iExpandFile, which picks
// the path by the entry's storage method and hands the bytes to the callback. Entry offsets count
// from the start of the image, so expanding needs the same bytes that were opened.
W_Result BFW_OpenImage(const uint8_t* bytes, size_t size, BFW_Image* image) {
  if (!image) return W_ERR_PARAM;
  *image = BFW_Image{};
  BF_ArchiveHeader header;
  W_Result result = BF_ParseHeader(bytes, size, size, 0, &header);
  if (result != W_OK) return result;
  try {
    // A copy, because preparing the directory unmasks it in place and the caller's image is const.
    std::vector<uint8_t> directory(bytes + header.directoryOffset,
                                   bytes + header.directoryOffset + header.directorySize);
    result = BF_PrepareDirectory(directory.data(), header, size);
    if (result != W_OK) return result;
    std::vector<BF_EntryInfo> entries(header.entryCount);
    uint32_t cursor = 0;
    // Entries vary in length, so they are read in order, the cursor carrying each one's end to the
    // next.
    for (auto& entry : entries) BF_ReadEntry(directory.data(), BF_Revision(header), &cursor, &entry);
    if (BF_Revision(header) == 2) {
      const uint8_t* dictionary = nullptr;
      uint32_t dictionarySize = 0;
      BF_DirectoryDictionary(directory.data(), header, &dictionary, &dictionarySize);
      // Even a zero-length dictionary must yield an object here, since iExpandFile refuses zstd
      // entries when the pointer is null.
      image->zstd.reset(ZB_LoadDictionary(dictionary, dictionarySize), ZB_ReleaseDictionary);
      if (!image->zstd) return BF_ERR_FORMAT;
    }
    image->header = header;
    image->directory = std::move(directory);
    image->entries = std::move(entries);
    // The names point into the vector's buffer, which moving keeps in place.
  } catch (const std::bad_alloc&) {
    return W_ERR_MEMORY;
  }
  return W_OK;
}

namespace {

struct DecoderFree {
  void operator()(ZB_Decoder* decoder) const { ZB_DestroyDecoder(decoder); }
};

// One block's stream into exactly `length` bytes, by the entry's codec.
bool iDecode(uint32_t method, const ZB_Dictionary* zstd, ZB_Decoder* zstdDecoder, uint8_t* out, uint32_t length,
             const uint8_t* stream, uint32_t compressed) {
  if (method == BF_STORE_ZSTD) return ZB_DecodeBlock(zstdDecoder, zstd, out, length, stream, compressed);
  LZW_Decoder* decoder = LZW_CreateDecoder(out, length, stream, compressed);
  if (!decoder) return false;
  // LZW_Decode also succeeds when the end code comes early, so the count is compared too: 60 bytes
  // produced for a stated 100 is a failure.
  const bool ok = LZW_Decode(decoder) && LZW_GetProduced(decoder) == length;
  LZW_DestroyDecoder(decoder);
  return ok;
}

W_Result iExpandFile(const uint8_t* bytes, size_t size, const ZB_Dictionary* zstd, const BF_EntryInfo& entry,
                     const BFW_PieceFn& piece) {
  if (entry.dataOffset > size) return BF_ERR_FORMAT;
  const uint8_t* data = bytes + entry.dataOffset;
  const uint64_t available = size - entry.dataOffset;
  if (entry.method == BF_STORE_PLAIN || entry.method == BF_STORE_MASKED) {
    if (entry.size > available) return BF_ERR_FORMAT;
    // A plain entry goes out in one call straight from the image, even when empty; an empty masked
    // or chained entry makes no call.
    if (entry.method == BF_STORE_PLAIN) return piece(data, static_cast<size_t>(entry.size)) ? W_OK : BF_ERR_IO;
    std::vector<uint8_t> plain;
    constexpr size_t kPiece = 0x10000;
    // 150000 bytes go out as 65536, 65536 and 18928.
    for (uint64_t done = 0; done < entry.size;) {
      const size_t count = static_cast<size_t>(std::min<uint64_t>(kPiece, entry.size - done));
      try {
        plain.assign(data + done, data + done + count);
      } catch (const std::bad_alloc&) {
        return W_ERR_MEMORY;
      }
      // The last argument is the whole entry's size in every round, as it was when the writer
      // masked the file, not the piece's count.
      BF_UnmaskContent(plain.data(), count, entry.size);
      if (!piece(plain.data(), count)) return BF_ERR_IO;
      done += count;
    }
    return W_OK;
  }
  const bool isZstd = entry.method == BF_STORE_ZSTD && zstd;
  if (entry.method != BF_STORE_BLOCKS && !isZstd) return BF_ERR_FORMAT;
  std::unique_ptr<ZB_Decoder, DecoderFree> zstdDecoder(isZstd ? ZB_CreateDecoder() : nullptr);
  if (isZstd && !zstdDecoder) return W_ERR_MEMORY;
  const uint64_t blockMax = isZstd ? BF_ZSTD_BLOCK_MAX : UINT64_MAX;

  // Walk the chain's headers first, so that nothing is decoded from a chain that does not hold.
  uint64_t at = 0, expanded = 0;
  while (expanded < entry.size) {
    // at never exceeds available, so these subtractions cannot wrap, whereas adding an untrusted
    // length first might.
    if (available - at < BF_BLOCK_HEADER_SIZE) return BF_ERR_FORMAT;
    const uint8_t* block = data + at;
    const uint32_t compressed = BF_GetU32(block + 4), length = BF_GetU32(block + 8);
    if (BF_GetU32(block) != BF_BLOCK_MAGIC || compressed > available - at - BF_BLOCK_HEADER_SIZE)
      return BF_ERR_FORMAT;
    // A zero length would keep expanded from advancing. With 100000 bytes in the entry and 65536
    // already counted, a block stating 40000 is refused because only 34464 remain.
    if (length == 0 || length > entry.size - expanded || length > blockMax ||
        (!isZstd && length > BF_MaxBlockExpansion(compressed)))
      return BF_ERR_FORMAT;
    expanded += length;
    at += BF_BLOCK_HEADER_SIZE + uint64_t(compressed);
  }

  std::vector<uint8_t> buffer;
  at = 0;
  // The second pass repeats no header checks; it relies on the first having accepted these same
  // bytes.
  for (expanded = 0; expanded < entry.size;) {
    const uint8_t* block = data + at;
    const uint32_t compressed = BF_GetU32(block + 4), length = BF_GetU32(block + 8);
    try {
      // The buffer only grows and is reused, so it may be longer than the current block, and the
      // callback's bytes last only until the next block.
      if (buffer.size() < length) buffer.resize(length);
    } catch (const std::bad_alloc&) {
      return W_ERR_MEMORY;
    }
    // A stream that fails here may follow blocks already handed out, so the callback can have
    // received part of the file before the error.
    if (!iDecode(entry.method, zstd, zstdDecoder.get(), buffer.data(), length, block + BF_BLOCK_HEADER_SIZE,
                 compressed))
      return BF_ERR_FORMAT;
    if (!piece(buffer.data(), length)) return BF_ERR_IO;
    expanded += length;
    at += BF_BLOCK_HEADER_SIZE + uint64_t(compressed);
  }
  return W_OK;
}

}  // namespace

// Without a dictionary object, zstd entries end in BF_ERR_FORMAT.
W_Result BFW_ExpandFile(const uint8_t* bytes, size_t size, const BF_EntryInfo& entry, const BFW_PieceFn& piece) {
  return iExpandFile(bytes, size, nullptr, entry, piece);
}

W_Result BFW_ExpandFile(const uint8_t* bytes, size_t size, const BFW_Image& image, const BF_EntryInfo& entry,
                        const BFW_PieceFn& piece) {
  return iExpandFile(bytes, size, image.zstd.get(), entry, piece);
}
