// Expanding one LZW stream. Dictionary strings are never copied into the table: an entry is the
// offset and length of its string in the output, where it already stands (literals stand in a
// constant table), so every code is one table load and one forward copy.
//
// The fast path copies strings in 16-byte pieces when the source starts a piece or more before
// the destination, which gives exactly the bytes of a byte-by-byte forward copy, and lets the last
// piece run past the string. Those extra bytes are overwritten by the strings that follow; so
// that a stream ending early still leaves the rest of the output as it was, the output is saved
// in 256-byte windows ahead of the output position before pieces reach them, and whatever lies
// past the final string is put back at the end. Everything else (the first code, codes near the
// output's end, a full table, every failure) takes the rules' own steps with their messages.
#include <cstdio>
#include <cstring>

#include "bigfile/lzw/lzw_internal.h"

namespace {

constexpr uint32_t kPiece = 16;
constexpr uint32_t kWindow = 256;
constexpr uint32_t kSavedWindows = 4;
// The literal table is read in whole pieces too, so it carries a piece's worth of padding.
struct LiteralTable {
  uint8_t bytes[256 + kPiece];
  constexpr LiteralTable() : bytes() {
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  }
};
constexpr LiteralTable kLiterals;

inline uint32_t iLoad32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void iCopyPiece(uint8_t* dst, const uint8_t* src) {
  uint8_t piece[kPiece];
  std::memcpy(piece, src, kPiece);
  std::memcpy(dst, piece, kPiece);
}

// Exact forward copy: a string that overlaps its own source reads the bytes it has just written,
// which whole pieces give too when the source starts a piece or more before the destination.
// Out of line: the fast loop needs it rarely and should not keep registers free for its calls.
[[gnu::noinline]] void iCopyExact(uint8_t* dst, const uint8_t* src, uint32_t length) {
  const uintptr_t d = reinterpret_cast<uintptr_t>(dst), s = reinterpret_cast<uintptr_t>(src);
  if (d - s >= length && s - d >= length) {
    std::memcpy(dst, src, length);
    return;
  }
  uint32_t i = 0;
  if (d > s && d - s >= kPiece)
    for (; i + kPiece <= length; i += kPiece) iCopyPiece(dst + i, src + i);
  for (; i < length; ++i) dst[i] = src[i];
}

void iComposeFailure(uint32_t nextCode, uint32_t code) {
  char message[96];
  std::snprintf(message, sizeof message, "Selhala funkce LZW_iComposeKey ( KeyCount = %d Key = %d )\n",
                static_cast<int>(nextCode), static_cast<int>(code));
  LZW_iMessage(message);
}

}  // namespace

// The decoder's routines. LZW_iInput reads one code: the 32-bit little-endian word at the cursor,
// shifted by the bit offset and masked to the code width. Below wideEnd the whole word lies in
// the input; past it missing bytes read as 0, so the caller's buffer needs no slack behind the
// stream. A cursor past the input fails.
static inline bool LZW_iInput(const uint8_t* in, uint32_t inSize, uint32_t wideEnd, uint32_t& cursor,
                              uint32_t& bitOffset, uint32_t width, uint32_t mask, uint32_t* code) {
  uint32_t word;
  if (cursor < wideEnd) {
    word = iLoad32(in + cursor);
  } else if (cursor <= inSize) {
    word = 0;
    for (uint32_t i = 0; i < 4 && cursor + i < inSize; ++i) word |= uint32_t(in[cursor + i]) << (8 * i);
  } else {
    return false;
  }
  *code = (word >> bitOffset) & mask;
  bitOffset += width;
  cursor += bitOffset >> 3;
  bitOffset &= 7;
  return true;
}

// Writes the string of a code at the output position (an exact forward copy).
static bool LZW_iComposeKey(LZW_Decoder* d, uint32_t code, uint32_t* length) {
  if (code >= d->nextCode) return false;
  const LZW_Entry entry = d->table[code];
  if (entry.length > d->outputCapacity - d->outputPos) return false;
  iCopyExact(d->output + d->outputPos, (code < 256 ? kLiterals.bytes : d->output) + entry.offset, entry.length);
  *length = entry.length;
  return true;
}

// Adds the entry (start, length) as the next code.
static bool LZW_AddKey(LZW_Decoder* d, uint32_t start, uint32_t length) {
  if (start >= d->outputCapacity) return false;
  if (length == 1) return true;  // the first code: its previous string is empty
  if (length > d->outputCapacity - start) length = d->outputCapacity - start;
  if (d->nextCode > LZW_MAX_CODE) return false;  // the table is full: outside the format
  d->table[d->nextCode] = {start, length};
  ++d->nextCode;
  if (d->nextCode + 1 == (1u << d->width)) ++d->width;
  return true;
}

namespace {

// One code by the rules, with their checks and messages: the first code, codes near the end of
// the output, a full table, and every failure. The previous string is (prevStart, prevLength),
// empty before the first code, whose previous code counts as 0. Returns the string's length, or
// 0 on failure.
uint32_t iStep(LZW_Decoder* d, uint32_t code, uint32_t prevStart, uint32_t prevLength) {
  uint32_t length = 0;
  if (code == d->nextCode) {
    uint32_t ignored;
    bool composed;
    if (prevLength == 0) {
      composed = LZW_iComposeKey(d, 0, &ignored);
    } else {
      composed = prevLength <= d->outputCapacity - d->outputPos;
      if (composed) iCopyExact(d->output + d->outputPos, d->output + prevStart, prevLength);
    }
    if (!composed || !LZW_AddKey(d, prevStart, prevLength + 1) || !LZW_iComposeKey(d, code, &length)) {
      LZW_iMessage("Selhala funkce LZW_iComposeKey\n");
      return 0;
    }
  } else {
    const bool composed = LZW_iComposeKey(d, code, &length);
    if (!composed) iComposeFailure(d->nextCode, code);
    if (!LZW_AddKey(d, prevStart, prevLength + 1) || !composed) {
      LZW_iMessage("\n Selhala funkce LZW_AddKey\n");
      return 0;
    }
  }
  return length;
}

struct SlowResult {
  uint32_t length;    // 0 on failure
  uint32_t savedEnd;  // the saved windows' end after the code
  uint32_t fastEnd;   // where the fast path may write up to next
};

// A code off the fast path: the rules' own step on the decoder record (its output position, next
// code and width are current), then the output windows ahead of the new position are saved so
// that the fast path can run again. Kept out of line so that the fast loop keeps its registers.
[[gnu::noinline]] SlowResult iSlowCode(LZW_Decoder* d, uint32_t code, uint32_t prevStart, uint32_t prevLength,
                                       uint8_t (*saved)[kWindow], uint32_t savedEnd) {
  SlowResult result{iStep(d, code, prevStart, prevLength), savedEnd, 0};
  if (result.length == 0 || d->nextCode > LZW_MAX_CODE) return result;  // a full table stays slow
  const uint32_t pos = d->outputPos + result.length;
  if (savedEnd < pos) savedEnd = pos & ~(kWindow - 1);
  while (savedEnd < pos + 2 * kWindow && kWindow <= d->outputCapacity - savedEnd) {
    std::memcpy(saved[(savedEnd / kWindow) % kSavedWindows], d->output + savedEnd, kWindow);
    savedEnd += kWindow;
  }
  result.savedEnd = result.fastEnd = savedEnd;
  return result;
}

}  // namespace

// Where the linker happens to place the hot loop against cache lines moved its speed by 6 % from
// one build to the next, with changes elsewhere in the program: a fixed alignment keeps it, and
// every figure measured against it, independent of those.
[[gnu::aligned(64)]] int LZW_Decode(LZW_Decoder* decoder) {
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
    std::memset(node, 0, LZW_NODE_SIZE);
    node[8] = static_cast<uint8_t>(i);
    node[12] = static_cast<uint8_t>(i);
  }
  d.poolUsed = LZW_ROOT_NODES_SIZE;

  if (!d.output) d.outputCapacity = 0;
  LZW_Entry* const table = d.table;
  uint8_t* const out = d.output;
  for (uint32_t i = 0; i < 256; ++i) table[i] = {i, 1};

  const uint8_t* const in = d.input;
  const uint32_t inSize = d.input ? d.inputSize : 0;
  const uint32_t wideEnd = inSize >= 4 ? inSize - 3 : 0;
  uint32_t cursor = 0, bitOffset = 0;

  // The decoding state lives in locals on the fast path and in the decoder record on the slow one.
  uint32_t pos = 0, nextCode = LZW_FIRST_ENTRY, width = LZW_MIN_WIDTH, mask = (1u << width) - 1;
  uint32_t prevStart = 0, prevLength = 0;

  // Saved windows of the output: window w is bytes [256w, 256w + 256). Pieces write only below
  // savedEnd, and every window below it was saved before a piece first wrote into it (or held
  // only finished output then). Pieces reach at most 15 bytes past the string they copy, so the
  // saved windows ahead of the output position (never more than four) hold every byte that has to
  // be put back.
  uint8_t saved[kSavedWindows][kWindow];
  uint32_t savedEnd = 0;
  // The fast path runs while a string and its pieces end below fastEnd: savedEnd, or 0 while the
  // rules' own steps must run (the first code, a full table). The end code's length keeps it off
  // the fast path.
  uint32_t fastEnd = 0;
  table[LZW_CODE_END] = {0, 0xFFFFFFFFu - kPiece};
  // The next code at which the width grows or the table is full.
  auto limitFor = [](uint32_t w) { return (1u << w) - 1 < LZW_MAX_CODE + 1 ? (1u << w) - 1 : LZW_MAX_CODE + 1; };
  uint32_t nextLimit = limitFor(width);

  bool ok = true;
  for (;;) {
    uint32_t code;
    if (!LZW_iInput(in, inSize, wideEnd, cursor, bitOffset, width, mask, &code)) {
      LZW_iMessage("\n Selhala funkce LZW_iInput\n");
      ok = false;
      break;
    }

    uint32_t length;
    if (code < nextCode) {
      const LZW_Entry entry = table[code];
      length = entry.length;
      if (uint64_t(pos) + length + (kPiece - 1) <= fastEnd) {
        uint8_t* const dst = out + pos;
        const uint8_t* const src = (code < 256 ? kLiterals.bytes : out) + entry.offset;
        // Pieces are exact when the string starts a piece or more before its copy (literals
        // near the output's start take the byte loop too, which is just as exact).
        if (entry.offset + kPiece <= pos) {
          iCopyPiece(dst, src);
          for (uint32_t i = kPiece; i < length; i += kPiece) iCopyPiece(dst + i, src + i);
        } else {
          iCopyExact(dst, src, length);
        }
        // The previous string and this string's first byte; it always lies inside the output.
        table[nextCode] = {prevStart, prevLength + 1};
        if (++nextCode == nextLimit) {
          if (nextCode + 1 == (1u << width)) mask = (1u << ++width) - 1;
          nextLimit = limitFor(width);
          if (nextCode > LZW_MAX_CODE) fastEnd = 0;
        }
        prevLength = length;
        prevStart = pos;
        pos += length;
        continue;
      }
    }
    if (code == LZW_CODE_END) break;

    if (code == nextCode && uint64_t(pos) + prevLength + kPiece <= fastEnd && prevLength > 0) {
      // The code names the entry it creates: the previous string and its own first byte.
      uint8_t* const dst = out + pos;
      const uint8_t* const src = out + prevStart;
      if (prevLength >= kPiece) {
        for (uint32_t i = 0; i < prevLength; i += kPiece) iCopyPiece(dst + i, src + i);
      } else {
        for (uint32_t i = 0; i < prevLength; ++i) dst[i] = src[i];
      }
      length = prevLength + 1;
      dst[prevLength] = dst[0];
      table[nextCode] = {prevStart, length};
      if (++nextCode == nextLimit) {
        if (nextCode + 1 == (1u << width)) mask = (1u << ++width) - 1;
        nextLimit = limitFor(width);
        if (nextCode > LZW_MAX_CODE) fastEnd = 0;
      }
    } else {
      d.outputPos = pos;
      d.nextCode = nextCode;
      d.width = width;
      const SlowResult slow = iSlowCode(&d, code, prevStart, prevLength, saved, savedEnd);
      nextCode = d.nextCode;
      width = d.width;
      mask = (1u << width) - 1;
      nextLimit = limitFor(width);
      savedEnd = slow.savedEnd;
      fastEnd = slow.fastEnd;
      length = slow.length;
      if (length == 0) {
        ok = false;
        break;
      }
    }
    prevLength = length;
    prevStart = pos;
    pos += length;
  }

  // Put back what pieces wrote past the final string.
  for (uint32_t i = pos; i < savedEnd; ++i) out[i] = saved[(i / kWindow) % kSavedWindows][i % kWindow];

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
