// Expanding one LZW stream. Dictionary strings are never copied into the table: an entry points
// at the output where its string already stands, and literals point into a constant table, so
// every code is one table load and one forward copy.
#include <cstdio>
#include <cstring>

#include "bigfile/lzw/lzw_internal.h"

namespace {

struct LiteralTable {
  uint8_t bytes[256];
  constexpr LiteralTable() : bytes() {
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  }
};
constexpr LiteralTable kLiterals;

inline uint32_t iLoad32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The code word at the end of the input: bytes past the stream read as 0, so the caller's buffer
// needs no slack behind its data.
inline uint32_t iLoadTail(const uint8_t* input, uint32_t size, uint32_t cursor) {
  uint32_t word = 0;
  for (uint32_t i = 0; i < 4 && cursor + i < size; ++i) word |= uint32_t(input[cursor + i]) << (8 * i);
  return word;
}

// Copies one string forward. Source and destination that do not overlap are copied in wide
// pieces of exactly the string's length; an overlapping pair goes byte by byte, so that a string
// repeating its own start reads the bytes it has just written.
inline void iCopyString(uint8_t* dst, const uint8_t* src, uint32_t length) {
  const uintptr_t d = reinterpret_cast<uintptr_t>(dst);
  const uintptr_t s = reinterpret_cast<uintptr_t>(src);
  if (d - s < length || s - d < length) {
    for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];
    return;
  }
  if (length <= 16) {
    if (length >= 8) {
      uint64_t head, tail;
      std::memcpy(&head, src, 8);
      std::memcpy(&tail, src + length - 8, 8);
      std::memcpy(dst, &head, 8);
      std::memcpy(dst + length - 8, &tail, 8);
    } else if (length >= 4) {
      uint32_t head, tail;
      std::memcpy(&head, src, 4);
      std::memcpy(&tail, src + length - 4, 4);
      std::memcpy(dst, &head, 4);
      std::memcpy(dst + length - 4, &tail, 4);
    } else {
      dst[0] = src[0];
      if (length > 1) {
        dst[1] = src[1];
        if (length > 2) dst[2] = src[2];
      }
    }
    return;
  }
  std::memcpy(dst, src, length);
}

}  // namespace

int LZW_Decode(LZW_Decoder* decoder) {
  if (!decoder) return 0;
  LZW_Decoder& d = *decoder;
  d.mode = 1;

  // The node pool serves the dictionary tree of an encoder; decoding lays out only its roots.
  if (d.poolCapacity < LZW_ROOT_NODES_SIZE) {
    d.mode = 0;
    return 0;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    uint8_t* node = d.nodePool + i * LZW_NODE_SIZE;
    std::memset(node, 0, 8);
    node[8] = static_cast<uint8_t>(i);
    node[9] = node[10] = node[11] = 0;
    node[12] = static_cast<uint8_t>(i);
  }
  d.poolUsed = LZW_ROOT_NODES_SIZE;

  LZW_Entry* const table = d.table;
  for (uint32_t i = 0; i < 256; ++i) table[i] = {&kLiterals.bytes[i], 1};

  const uint8_t* const in = d.input;
  const uint32_t inSize = d.input ? d.inputSize : 0;
  // Below this cursor a whole 32-bit word lies inside the input.
  const uint32_t wideEnd = inSize >= 4 ? inSize - 3 : 0;
  uint8_t* const out = d.output;
  const uint32_t capacity = d.output ? d.outputCapacity : 0;

  uint32_t cursor = 0, bitOffset = 0, width = LZW_MIN_WIDTH;
  uint32_t mask = (1u << width) - 1;
  uint32_t nextCode = LZW_FIRST_ENTRY;
  uint32_t pos = 0;
  uint32_t prevStart = 0, prevLength = 0, prevCode = 0;
  bool ok = true;

  // Adds the entry (start, length) as the dictionary's next code.
  auto addKey = [&](uint32_t start, uint32_t length) -> bool {
    if (start >= capacity) return false;
    if (length == 1) return true;
    if (length > capacity - start) length = capacity - start;
    if (nextCode > LZW_MAX_CODE) return false;  // the table is full: outside the format
    table[nextCode] = {out + start, length};
    ++nextCode;
    if (nextCode + 1 == (1u << width)) {
      ++width;
      mask = (1u << width) - 1;
    }
    return true;
  };

  for (;;) {
    if (cursor > inSize) {
      LZW_iMessage("\n Selhala funkce LZW_iInput\n");
      ok = false;
      break;
    }
    const uint32_t word = cursor < wideEnd ? iLoad32(in + cursor) : iLoadTail(in, inSize, cursor);
    const uint32_t code = (word >> bitOffset) & mask;
    bitOffset += width;
    cursor += bitOffset >> 3;
    bitOffset &= 7;
    if (code == LZW_CODE_END) break;

    uint32_t length = 0;
    if (code < nextCode) {
      const LZW_Entry entry = table[code];
      length = entry.length;
      const bool composed = length <= capacity - pos;
      if (composed) {
        if (length == 1)
          out[pos] = entry.data[0];
        else
          iCopyString(out + pos, entry.data, length);
      } else {
        char message[96];
        std::snprintf(message, sizeof message, "Selhala funkce LZW_iComposeKey ( KeyCount = %d Key = %d )\n",
                      static_cast<int>(nextCode), static_cast<int>(code));
        LZW_iMessage(message);
      }
      if (!addKey(prevStart, prevLength + 1) || !composed) {
        LZW_iMessage("\n Selhala funkce LZW_AddKey\n");
        ok = false;
        break;
      }
    } else if (code == nextCode) {
      // The code names the entry it creates: the previous string followed by its own first byte.
      const LZW_Entry previous = table[prevCode];
      bool composed = previous.length <= capacity - pos;
      if (composed) iCopyString(out + pos, previous.data, previous.length);
      composed = composed && addKey(prevStart, prevLength + 1) && code < nextCode;
      if (composed) {
        const LZW_Entry entry = table[code];
        composed = entry.length <= capacity - pos;
        if (composed) iCopyString(out + pos, entry.data, entry.length);
        length = entry.length;
      }
      if (!composed) {
        LZW_iMessage("Selhala funkce LZW_iComposeKey\n");
        ok = false;
        break;
      }
    } else {
      char message[96];
      std::snprintf(message, sizeof message, "Selhala funkce LZW_iComposeKey ( KeyCount = %d Key = %d )\n",
                    static_cast<int>(nextCode), static_cast<int>(code));
      LZW_iMessage(message);
      LZW_iMessage("\n Selhala funkce LZW_AddKey\n");
      ok = false;
      break;
    }
    prevLength = length;
    prevStart = pos;
    prevCode = code;
    pos += length;
  }

  d.inputCursor = cursor;
  d.bitOffset = bitOffset;
  d.width = width;
  d.nextCode = nextCode;
  d.outputPos = pos;
  d.produced = pos;
  d.consumed = cursor + (bitOffset != 0 ? 1 : 0);
  d.mode = 0;
  return ok ? 1 : 0;
}
