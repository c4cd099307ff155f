// LZW block codec: expands one block's LZW stream into a buffer of known size.
//
// The stream: codes packed least significant bit first; 0..255 are literal bytes, 256 ends the
// stream, 257 and up name dictionary entries in creation order. The j-th code (j from 0, end code
// included) has the smallest width w >= 9 with 2^w >= 258 + j. Every code but the first creates
// entry 256 + j = string(code j-1) + first byte of string(code j). No clear code: each block
// starts with a fresh dictionary, and a block may create entries up to LZW_MAX_CODE only.
#pragma once

#include <cstdint>

#include "platform/w_base.h"

inline constexpr uint32_t LZW_CODE_END = 256;
inline constexpr uint32_t LZW_FIRST_ENTRY = 257;
// The highest code the string table holds; a stream that would create an entry beyond it fails.
inline constexpr uint32_t LZW_MAX_CODE = 65537;
inline constexpr uint32_t LZW_TABLE_SIZE = LZW_MAX_CODE + 1;
// The most codes a block can carry before its end code: code j creates entry 256 + j.
inline constexpr uint32_t LZW_MAX_DATA_CODES = LZW_MAX_CODE - 256 + 1;
inline constexpr uint32_t LZW_MIN_WIDTH = 9;

struct LZW_Decoder;

// Counted start. Sharing of one preallocated decoder is on when noSharing is null or points at 0.
// Returns 0, or W_ERR_MEMORY when the shared decoder cannot be made.
W_Result LZW_Init(const uint32_t* noSharing);
// Counted stop; the last one frees the shared decoder. Does nothing when not started.
void LZW_Exit();

// Binds a decoder to an output buffer and an input stream. The input needs no readable bytes
// past inputSize. Returns null when a decoder cannot be allocated.
LZW_Decoder* LZW_CreateDecoder(void* output, uint32_t outputCapacity, const void* input, uint32_t inputSize);
// A decoder of the caller's own, never the shared one, for a thread other than BigFile's: made
// once, bound to each block with LZW_BindDecoder, freed with LZW_DestroyDecoder. Null when it
// cannot be allocated.
LZW_Decoder* LZW_CreateOwnDecoder();
// Binds a decoder to a new output buffer and input stream, as LZW_CreateDecoder does.
void LZW_BindDecoder(LZW_Decoder* decoder, void* output, uint32_t outputCapacity, const void* input,
                     uint32_t inputSize);
// Expands the bound stream; returns 1 on success, 0 on failure (after a diagnostic message).
// Bytes written before a failure stay; a stream that ends early leaves the rest of the output
// untouched.
int LZW_Decode(LZW_Decoder* decoder);
// Bytes produced and consumed by the last LZW_Decode of this decoder.
uint32_t LZW_GetProduced(const LZW_Decoder* decoder);
uint32_t LZW_GetConsumed(const LZW_Decoder* decoder);
void LZW_DestroyDecoder(LZW_Decoder* decoder);

// Where the codec's failure messages go. The default prints them to standard output; the
// authoring tool sends them to standard error, tests collect them. Null restores the default.
using LZW_MessageHook = void (*)(const char* message);
void LZW_SetMessageHook(LZW_MessageHook hook);
