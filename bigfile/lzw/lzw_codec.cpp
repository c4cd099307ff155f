// The codec's lifecycle: counted start and stop, the shared decoder, binding decoders to buffers.
#include <cstdio>

#include "bigfile/lzw/lzw_internal.h"

namespace {

// Hands out LZW decoders, each a state record with its own string table and node pool, and binds
// them to buffers. While the codec is started with sharing on, one preallocated decoder is lent to
// one borrower at a time; other requests get a fresh allocation. Destroying a borrowed decoder
// only returns it, and the last stop frees it. The busy flag is a plain bool without a lock.
int g_startCount = 0;
bool g_sharing = false;
LZW_Decoder* g_shared = nullptr;
bool g_sharedBusy = false;
LZW_MessageHook g_hook = nullptr;

LZW_Decoder* iNewDecoder() {
  auto* decoder = static_cast<LZW_Decoder*>(W_AllocNamed(sizeof(LZW_Decoder), "LZW decoder", W_TAG_LZW));
  if (!decoder) return nullptr;
  W_Zero(decoder, sizeof *decoder);
  // LZW_TABLE_SIZE is 65538, so the highest code, 65537, is still a valid index.
  decoder->table =
      static_cast<LZW_Entry*>(W_AllocNamed(sizeof(LZW_Entry) * LZW_TABLE_SIZE, "LZW table", W_TAG_LZW));
  decoder->nodePool = static_cast<uint8_t*>(W_AllocNamed(LZW_POOL_SIZE, "LZW nodes", W_TAG_LZW));
  if (!decoder->table || !decoder->nodePool) {
    W_Free(decoder->table);
    W_Free(decoder->nodePool);
    W_Free(decoder);
    return nullptr;
  }
  return decoder;
}

void iFreeDecoder(LZW_Decoder* decoder) {
  if (!decoder) return;
  W_Free(decoder->table);
  W_Free(decoder->nodePool);
  W_Free(decoder);
}

}  // namespace

void LZW_iMessage(const char* message) {
  if (g_hook)
    g_hook(message);
  else
    std::printf("%s", message);
}

void LZW_SetMessageHook(LZW_MessageHook hook) { g_hook = hook; }

W_Result LZW_Init(const uint32_t* noSharing) {
  // Only the first start reads noSharing; later calls just add to the count.
  if (g_startCount > 0) {
    ++g_startCount;
    return W_OK;
  }
  const W_StartupRecord empty{};
  W_Init(&empty);
  W_ModuleCheck(W_TAG_LZW);
  g_sharing = noSharing == nullptr || *noSharing == 0;
  if (g_sharing) {
    g_shared = iNewDecoder();
    if (!g_shared) {
      W_ModuleCheck(W_TAG_LZW);
      // Undoes the W_Init above. The count is still 0, so LZW_Exit would do nothing and a later
      // LZW_Init starts afresh.
      W_Exit();
      return W_ERR_MEMORY;
    }
    g_sharedBusy = false;
  }
  g_startCount = 1;
  return W_OK;
}

void LZW_Exit() {
  if (g_startCount == 0) return;
  // After two starts, the first stop takes the count from 2 to 1 and frees nothing.
  if (--g_startCount > 0) return;
  iFreeDecoder(g_shared);
  g_shared = nullptr;
  g_sharedBusy = false;
  W_ModuleCheck(W_TAG_LZW);
  W_Exit();
}

LZW_Decoder* LZW_CreateDecoder(void* output, uint32_t outputCapacity, const void* input, uint32_t inputSize) {
  LZW_Decoder* decoder;
  if (g_startCount > 0 && g_sharing && g_shared && !g_sharedBusy) {
    decoder = g_shared;
    g_sharedBusy = true;
  } else {
    decoder = iNewDecoder();
    if (!decoder) return nullptr;
  }
  LZW_BindDecoder(decoder, output, outputCapacity, input, inputSize);
  return decoder;
}

LZW_Decoder* LZW_CreateOwnDecoder() { return iNewDecoder(); }

// Resets positions and counters but keeps the table and pool allocations, so one decoder can serve
// block after block.
void LZW_BindDecoder(LZW_Decoder* decoder, void* output, uint32_t outputCapacity, const void* input,
                     uint32_t inputSize) {
  decoder->output = static_cast<uint8_t*>(output);
  decoder->outputCapacity = outputCapacity;
  decoder->outputPos = 0;
  decoder->input = static_cast<const uint8_t*>(input);
  decoder->inputSize = inputSize;
  decoder->inputCursor = 0;
  decoder->poolCapacity = LZW_POOL_SIZE;
  decoder->produced = 0;
  decoder->consumed = 0;
}

void LZW_DestroyDecoder(LZW_Decoder* decoder) {
  if (!decoder) return;
  // The shared decoder keeps its memory for the next LZW_CreateDecoder.
  if (decoder == g_shared) {
    g_sharedBusy = false;
    return;
  }
  iFreeDecoder(decoder);
}

uint32_t LZW_GetProduced(const LZW_Decoder* decoder) { return decoder ? decoder->produced : 0; }
uint32_t LZW_GetConsumed(const LZW_Decoder* decoder) { return decoder ? decoder->consumed : 0; }
