/*
 * Packs lists of codes into LZW bit streams and decodes such streams into a buffer the caller has
 * sized. The decoder stores no strings: a table entry is a start and a length within the output
 * already written. Packer and decoder work out code widths separately and must widen at the same
 * code.
 */
#include "lzw_reference.h"

#include <utility>

namespace lzwtest {

uint32_t CodeWidth(uint32_t j) {
  // For j = 254 the sum is 512, which 9 bits cover; j = 255 gives 513 and needs 10.
  uint32_t w = 9;
  while ((uint64_t(1) << w) < uint64_t(258) + j) ++w;
  return w;
}

std::vector<uint8_t> PackCodes(const std::vector<uint32_t>& codes) {
  std::vector<uint8_t> out;
  uint64_t bit = 0;
  for (uint32_t j = 0; j < codes.size(); ++j) {
    const uint32_t w = CodeWidth(j);
    for (uint32_t b = 0; b < w; ++b, ++bit) {
      if (bit / 8 >= out.size()) out.push_back(0);
      if ((codes[j] >> b) & 1) out[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
  }
  return out;
}

RefResult RefDecode(const std::vector<uint8_t>& input, std::vector<uint8_t>& out) {
  const uint32_t capacity = static_cast<uint32_t>(out.size());
  std::vector<std::pair<uint32_t, uint32_t>> table(65538);
  uint32_t cursor = 0, offset = 0, width = 9, next = 257, pos = 0;
  uint32_t prevStart = 0, prevLength = 0, prevCode = 0;
  auto byteAt = [&](uint32_t i) -> uint32_t { return i < input.size() ? input[i] : 0; };
  auto compose = [&](uint32_t code, uint32_t* length) {
    if (code >= next) return false;
    if (code < 256) {
      if (pos >= capacity) return false;
      out[pos] = static_cast<uint8_t>(code);
      *length = 1;
      return true;
    }
    const auto [start, len] = table[code];
    if (uint64_t(pos) + len > capacity) return false;
    for (uint32_t i = 0; i < len; ++i) out[pos + i] = out[start + i];
    *length = len;
    return true;
  };
  auto addKey = [&](uint32_t start, uint32_t length) {
    if (start >= capacity) return false;
    // The first code has no predecessor, so its length here is 0 + 1 and it makes no entry.
    if (length == 1) return true;
    if (uint64_t(start) + length > capacity) length = capacity - start;
    if (next >= table.size()) return false;
    table[next++] = {start, length};
    // Code j leaves next at 257 + j, so after code 254 the sum is 512 and code 255 is read with 10
    // bits.
    if (next + 1 == (1u << width)) ++width;
    return true;
  };
  RefResult result;
  for (;;) {
    if (cursor > input.size()) {
      result.produced = pos;
      return result;
    }
    // An offset of at most 7 plus a width of at most 17 fits in these 32 bits.
    const uint32_t word =
        byteAt(cursor) | byteAt(cursor + 1) << 8 | byteAt(cursor + 2) << 16 | byteAt(cursor + 3) << 24;
    const uint32_t code = (word >> offset) & ((1u << width) - 1);
    offset += width;
    cursor += offset / 8;
    offset %= 8;
    if (code == 256) break;
    uint32_t length = 0;
    if (code == next) {
      uint32_t ignored;
      // The code names the entry it creates, so the previous string is written first to supply
      // that entry's last byte. For 65, 257: A is copied to out[1], entry 257 becomes {0, 2}, and
      // AA lands at 1.
      if (!compose(prevCode, &ignored) || !addKey(prevStart, prevLength + 1) || !compose(code, &length)) {
        result.produced = pos;
        return result;
      }
    } else {
      const bool composed = compose(code, &length);
      // The new entry reaches one byte past the previous string, into what compose has just
      // written.
      if (!addKey(prevStart, prevLength + 1) || !composed) {
        result.produced = pos;
        return result;
      }
    }
    prevLength = length;
    prevStart = pos;
    prevCode = code;
    pos += length;
  }
  result.ok = true;
  result.produced = pos;
  return result;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace lzwtest
