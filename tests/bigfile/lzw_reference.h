// Test-side helpers for LZW streams, written from the stream's rules alone: a code packer and a
// plain decoder that copies every string byte by byte, as the oracle for the real decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lzwtest {

// Width of the j-th code: the smallest w >= 9 with 2^w >= 258 + j.
uint32_t CodeWidth(uint32_t j);
// Packs codes least significant bit first with the width rule.
std::vector<uint8_t> PackCodes(const std::vector<uint32_t>& codes);

struct RefResult {
  bool ok = false;
  uint32_t produced = 0;
};
// Decodes into out (its size is the capacity) exactly by the rules, one byte at a time.
RefResult RefDecode(const std::vector<uint8_t>& input, std::vector<uint8_t>& out);

std::vector<uint8_t> Bytes(const std::string& text);

}  // namespace lzwtest
