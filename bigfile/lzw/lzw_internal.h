// The decoder record shared by the codec's lifecycle and its decoding routines.
#pragma once

#include <cstdint>

#include "bigfile/lzw/lzw.h"

// One string of the dictionary: its offset in the output (for codes below 256, in the literal
// table) and its length. Eight bytes, so that the table stays small in the cache.
struct LZW_Entry {
  uint32_t offset;
  uint32_t length;
};

// Bytes of one node of the node pool: sibling index, child index, code (4 bytes each), byte value.
inline constexpr uint32_t LZW_NODE_SIZE = 13;
inline constexpr uint32_t LZW_POOL_SIZE = 1114128;
inline constexpr uint32_t LZW_ROOT_NODES_SIZE = 256 * LZW_NODE_SIZE;

struct LZW_Decoder {
  LZW_Entry* table;  // LZW_TABLE_SIZE entries
  uint8_t* nodePool;
  uint32_t poolCapacity;
  uint32_t poolUsed;
  const uint8_t* input;
  uint32_t inputSize;
  uint32_t inputCursor;
  uint8_t* output;
  uint32_t outputCapacity;
  uint32_t outputPos;
  uint32_t width;
  uint32_t bitOffset;
  uint32_t nextCode;
  uint32_t produced;
  uint32_t consumed;
  uint32_t mode;
};

// Sends one failure message to the installed hook (standard output by default).
void LZW_iMessage(const char* message);
