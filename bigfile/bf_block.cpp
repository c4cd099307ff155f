// Stored blocks expanded outside BigFile's own reads, on threads of their callers: the codec is
// the block's, so that callers need not know which one an archive uses.
#include <new>

#include "bigfile/bigfile.h"
#include "bigfile/lzw/lzw.h"
#include "bigfile/zstd/zstd_block.h"

struct BF_BlockDecoder {
  LZW_Decoder* lzw;
  ZB_Decoder* zstd;  // made at the first zstd block: most archives have none
};

BF_BlockDecoder* BF_CreateBlockDecoder() {
  auto* decoder = new (std::nothrow) BF_BlockDecoder{LZW_CreateOwnDecoder(), nullptr};
  if (decoder && !decoder->lzw) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

void BF_DestroyBlockDecoder(BF_BlockDecoder* decoder) {
  if (!decoder) return;
  LZW_DestroyDecoder(decoder->lzw);
  ZB_DestroyDecoder(decoder->zstd);
  delete decoder;
}

int BF_ExpandStoredBlock(BF_BlockDecoder* decoder, const BF_StoredBlock& block, const void* stream, void* out) {
  if (!decoder) return 0;
  if (block.method == BF_STORE_ZSTD) {
    if (!decoder->zstd && !(decoder->zstd = ZB_CreateDecoder())) return 0;
    return ZB_DecodeBlock(decoder->zstd, block.dictionary, static_cast<uint8_t*>(out), block.expanded,
                          static_cast<const uint8_t*>(stream), block.compressed);
  }
  if (block.method != BF_STORE_BLOCKS) return 0;
  LZW_BindDecoder(decoder->lzw, out, block.expanded, stream, block.compressed);
  return LZW_Decode(decoder->lzw) && LZW_GetProduced(decoder->lzw) == block.expanded;
}
