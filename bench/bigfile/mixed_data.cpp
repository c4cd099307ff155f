/*
 * Makes repeatable benchmark input by joining 24 KB segments of three kinds: word-like text,
 * 32-byte records and random bytes. MakeMixedData fixes how many segments of each kind there are,
 * shuffles their order and has one append function fill each. A single generator with a fixed seed
 * passes through the shuffle and all the fills, so changing the number or order of draws anywhere
 * changes the bytes that follow.
 */
#include "mixed_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr size_t kSegment = 24 * 1024;

void AppendText(std::vector<uint8_t>& out, size_t n, std::mt19937& random) {
  // A vocabulary with a skewed word frequency, sentences and lines, like scripts and texts.
  static std::vector<std::string> words;
  if (words.empty()) {
    // The vocabulary has its own generator, so building it on the first call takes no draws from
    // the caller's and later calls give the same text.
    std::mt19937 r(11);
    for (int i = 0; i < 3000; ++i) {
      std::string w;
      const int length = 2 + static_cast<int>(r() % 9);
      for (int k = 0; k < length; ++k) w += static_cast<char>('a' + r() % 26);
      words.push_back(w);
    }
  }
  const size_t end = out.size() + n;
  int inLine = 0;
  while (out.size() < end) {
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    // Cubing u favours low indices: u = 0.5 gives 0.125 * 3000 = 375, so about half the words come
    // from the first 375.
    const std::string& w = words[static_cast<size_t>(std::pow(u, 3.0) * words.size()) % words.size()];
    out.insert(out.end(), w.begin(), w.end());
    const unsigned p = random() % 16;
    out.push_back(p == 0 ? '.' : p == 1 ? ',' : ' ');
    if (++inLine > 12) {
      out.push_back('\n');
      inLine = 0;
    }
  }
  // The last word may run past the end; this cuts the segment to exactly n bytes.
  out.resize(end);
}

void AppendBinary(std::vector<uint8_t>& out, size_t n, std::mt19937& random) {
  // Records of a model or map file: ids counting up, smooth float coordinates, small indices,
  // flags and zero padding.
  const size_t end = out.size() + n;
  uint32_t id = random() % 1000;
  float x = 0, y = 0, z = 0;
  while (out.size() < end) {
    // Zeroed for each record: the fields fill bytes 0 to 22, and the last nine stay zero as
    // padding.
    uint8_t record[32] = {};
    x += static_cast<float>(random() % 64) / 256.0f;
    y += static_cast<float>(static_cast<int>(random() % 64) - 32) / 512.0f;
    z = static_cast<float>(random() % 4);
    const uint16_t index[3] = {static_cast<uint16_t>(id % 500), static_cast<uint16_t>(id % 500 + 1),
                               static_cast<uint16_t>(id % 500 + 2)};
    std::memcpy(record, &id, 4);
    std::memcpy(record + 4, &x, 4);
    std::memcpy(record + 8, &y, 4);
    std::memcpy(record + 12, &z, 4);
    std::memcpy(record + 16, index, 6);
    record[22] = static_cast<uint8_t>(random() % 3);
    ++id;
    out.insert(out.end(), record, record + 32);
  }
  out.resize(end);
}

void AppendRandom(std::vector<uint8_t>& out, size_t n, std::mt19937& random) {
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(random()));
}

}  // namespace

std::vector<uint8_t> MakeMixedData(size_t size) {
  std::mt19937 random(2026);
  // Rounds down to whole segments but keeps at least three, one of each kind, so a small size
  // still returns 72 KB. For 8 MB it is 341: 139 text, 132 binary and the remaining 70 random.
  const size_t segments = std::max<size_t>(size / kSegment, 3);
  std::vector<int> kinds;
  const size_t text = segments * 41 / 100, binary = segments * 39 / 100;
  for (size_t i = 0; i < segments; ++i) kinds.push_back(i < text ? 0 : i < text + binary ? 1 : 2);
  std::shuffle(kinds.begin(), kinds.end(), random);
  std::vector<uint8_t> out;
  out.reserve(segments * kSegment);
  for (int kind : kinds) {
    if (kind == 0) AppendText(out, kSegment, random);
    if (kind == 1) AppendBinary(out, kSegment, random);
    if (kind == 2) AppendRandom(out, kSegment, random);
  }
  return out;
}
