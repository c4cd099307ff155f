// The zstd block codec of revision 2 archives (bigfile/bf_format.h): each block's stream is one
// zstd frame that states its expanded size, made with the archive's dictionary when it has one.
// Decoding is strict: anything but exactly one such frame, expanding to exactly the block
// header's length, is a damaged block. Decoding needs no memory beyond a decoder's fixed state,
// whatever a frame claims.
#pragma once

#include <cstdint>

// An archive's dictionary, made once when the archive is mounted and shared, read only, by every
// thread that expands its blocks. Counted: each holder releases its reference.
struct ZB_Dictionary;
// One thread's decoding state.
struct ZB_Decoder;

// Null when the bytes are not a dictionary the codec can load (or memory is short). An empty
// dictionary (size 0) stands for "none": frames are then made without one.
ZB_Dictionary* ZB_LoadDictionary(const uint8_t* bytes, uint32_t size);
ZB_Dictionary* ZB_RetainDictionary(ZB_Dictionary* dictionary);
void ZB_ReleaseDictionary(ZB_Dictionary* dictionary);

ZB_Decoder* ZB_CreateDecoder();
void ZB_DestroyDecoder(ZB_Decoder* decoder);

// Expands the frame of `compressed` bytes into exactly `expanded` bytes at out; false for a
// damaged block (out may then hold anything up to `expanded` bytes).
bool ZB_DecodeBlock(ZB_Decoder* decoder, const ZB_Dictionary* dictionary, uint8_t* out, uint32_t expanded,
                    const uint8_t* stream, uint32_t compressed);
