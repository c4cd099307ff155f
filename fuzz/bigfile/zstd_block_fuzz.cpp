// Input: one block of a zstd chain as a hostile archive would give it, with the archive's
// dictionary: two bytes of the block header's expanded size U, two bytes whose top bit adds 64 KB
// to U (so that sizes past the format's block come too) and whose other bits are the
// dictionary's length, the dictionary, then the frame. The decoder must stay inside the frame and
// the U bytes of its output. A frame that a fresh decoder accepts must decode again, with another
// fresh one and into a buffer with room to spare, to the same bytes without touching anything
// past U. (One decoder reused for the next frame need not agree: libzstd's decoder carries state
// from frame to frame that can change how it takes a malformed one, so only its memory safety
// is asked there; the archive's checksums catch what any decoder makes of a damaged block.)
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bigfile/bf_format.h"
#include "bigfile/zstd/zstd_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t expanded = (uint32_t(data[0]) | uint32_t(data[1]) << 8) + (data[3] & 0x80 ? 0x10000u : 0);
  const size_t dictionarySize = std::min<size_t>(uint32_t(data[2]) | uint32_t(data[3] & 0x7F) << 8, size - 4);
  const uint8_t* dictionaryBytes = data + 4;
  const uint8_t* frame = dictionaryBytes + dictionarySize;
  const uint32_t compressed = static_cast<uint32_t>(size - 4 - dictionarySize);

  ZB_Dictionary* dictionary = ZB_LoadDictionary(dictionaryBytes, static_cast<uint32_t>(dictionarySize));
  // The frame in a buffer of its own size, so that reading past it is caught.
  const std::vector<uint8_t> stream(frame, frame + compressed);
  auto decode = [&](ZB_Decoder* decoder, uint8_t* out) {
    return ZB_DecodeBlock(decoder, dictionary, out, expanded, stream.data(), compressed);
  };
  static ZB_Decoder* reused = ZB_CreateDecoder();
  ZB_Decoder* fresh = ZB_CreateDecoder();
  if (!reused || !fresh) abort();
  std::vector<uint8_t> out(expanded);
  decode(reused, out.data());
  if (decode(fresh, out.data())) {
    ZB_Decoder* another = ZB_CreateDecoder();
    std::vector<uint8_t> again(size_t(expanded) + 64, 0xEE);
    if (!another || !decode(another, again.data())) abort();
    if (std::memcmp(again.data(), out.data(), expanded) != 0) abort();
    for (size_t i = expanded; i < again.size(); ++i)
      if (again[i] != 0xEE) abort();
    ZB_DestroyDecoder(another);
  }
  ZB_DestroyDecoder(fresh);
  ZB_ReleaseDictionary(dictionary);
  return 0;
}
