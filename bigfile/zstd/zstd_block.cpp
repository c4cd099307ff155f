// The zstd block codec's reader side, over libzstd's one-shot decoder: it expands straight into
// the caller's buffer, so a frame's stated window costs no memory.
#include "bigfile/zstd/zstd_block.h"

#include <zstd.h>

#include <atomic>
#include <new>

struct ZB_Dictionary {
  std::atomic<uint32_t> references{1};
  ZSTD_DDict* ddict = nullptr;  // null: no dictionary
};

struct ZB_Decoder {
  ZSTD_DCtx* dctx;
};

namespace {

constexpr uint32_t kFrameMagic = 0xFD2FB528;

uint32_t iGetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

ZB_Dictionary* ZB_LoadDictionary(const uint8_t* bytes, uint32_t size) {
  if (size > 0 && !bytes) return nullptr;
  auto* dictionary = new (std::nothrow) ZB_Dictionary;
  if (!dictionary || size == 0) return dictionary;
  // A dictionary with the codec's own header brings entropy tables; a malformed one is refused.
  dictionary->ddict = ZSTD_createDDict(bytes, size);
  if (!dictionary->ddict) {
    delete dictionary;
    return nullptr;
  }
  return dictionary;
}

ZB_Dictionary* ZB_RetainDictionary(ZB_Dictionary* dictionary) {
  if (dictionary) dictionary->references.fetch_add(1);
  return dictionary;
}

void ZB_ReleaseDictionary(ZB_Dictionary* dictionary) {
  if (!dictionary || dictionary->references.fetch_sub(1) != 1) return;
  ZSTD_freeDDict(dictionary->ddict);
  delete dictionary;
}

ZB_Decoder* ZB_CreateDecoder() {
  ZSTD_DCtx* dctx = ZSTD_createDCtx();
  if (!dctx) return nullptr;
  auto* decoder = new (std::nothrow) ZB_Decoder{dctx};
  if (!decoder) ZSTD_freeDCtx(dctx);
  return decoder;
}

void ZB_DestroyDecoder(ZB_Decoder* decoder) {
  if (!decoder) return;
  ZSTD_freeDCtx(decoder->dctx);
  delete decoder;
}

bool ZB_DecodeBlock(ZB_Decoder* decoder, const ZB_Dictionary* dictionary, uint8_t* out, uint32_t expanded,
                    const uint8_t* stream, uint32_t compressed) {
  if (!decoder || !stream || (expanded > 0 && !out) || compressed < 4) return false;
  // A frame of the current format (no skippable or old-format frames), alone in the stream, that
  // says it expands to what the block header says.
  if (iGetU32(stream) != kFrameMagic) return false;
  if (ZSTD_findFrameCompressedSize(stream, compressed) != compressed) return false;
  if (ZSTD_getFrameContentSize(stream, compressed) != expanded) return false;
  const size_t produced =
      dictionary && dictionary->ddict
          ? ZSTD_decompress_usingDDict(decoder->dctx, out, expanded, stream, compressed, dictionary->ddict)
          : ZSTD_decompressDCtx(decoder->dctx, out, expanded, stream, compressed);
  return !ZSTD_isError(produced) && produced == expanded;
}
