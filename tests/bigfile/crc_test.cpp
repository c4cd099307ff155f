// The checksum of archived files: published check values, a bit-at-a-time reference over every
// length that exercises the sixteen-byte steps and their tails, and pieces of any size; each way
// of computing it (tables, folding where the processor has it) on its own.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bigfile/bf_crc.h"
#include "bigfile/bf_crc_internal.h"

namespace {

// The definition itself: one bit at a time, reflected polynomial, inverted before and after.
uint32_t BitwiseCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

uint32_t Crc(const std::string& text) { return BF_Crc32(0, text.data(), text.size()); }

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = static_cast<uint8_t>(random());
  return out;
}

TEST(Crc32, GivesThePublishedCheckValues) {
  EXPECT_EQ(Crc(""), 0u);
  EXPECT_EQ(Crc("a"), 0xE8B7BE43u);
  EXPECT_EQ(Crc("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  EXPECT_EQ(Crc(std::string(32, '\0')), 0x190A55ADu);
  EXPECT_EQ(Crc(std::string(32, '\xFF')), 0xFF6CAB0Bu);
}

TEST(Crc32, MatchesTheBitwiseDefinitionAtEveryLengthAndAlignment) {
  const std::vector<uint8_t> data = Noise(4096 + 64, 11);
  for (size_t size = 0; size <= 200; ++size)
    for (size_t at = 0; at < 4; ++at)
      ASSERT_EQ(BF_Crc32(0, data.data() + at, size), BitwiseCrc(data.data() + at, size)) << size << "@" << at;
  EXPECT_EQ(BF_Crc32(0, data.data() + 3, 4096 + 61), BitwiseCrc(data.data() + 3, 4096 + 61));
}

TEST(Crc32, PiecesOfAnySizeGiveTheWholeValue) {
  const std::vector<uint8_t> data = Noise(300000, 5);
  const uint32_t whole = BitwiseCrc(data.data(), data.size());
  for (size_t piece : {size_t(1), size_t(7), size_t(16), size_t(65536), size_t(99991)}) {
    uint32_t crc = 0;
    for (size_t at = 0; at < data.size(); at += piece) crc = BF_Crc32(crc, data.data() + at, std::min(piece, data.size() - at));
    EXPECT_EQ(crc, whole) << piece;
  }
  // An empty piece changes nothing, wherever it comes.
  EXPECT_EQ(BF_Crc32(BF_Crc32(0, data.data(), 10), data.data(), 0), BF_Crc32(0, data.data(), 10));
}

// Pieces checked apart and joined give the whole: empty pieces on either side, sizes across the
// powers of two the joining walks, and the copy's 64 KB chunks.
TEST(Crc32, JoinedPiecesGiveTheWholeValue) {
  const std::vector<uint8_t> data = Noise(200000, 9);
  std::mt19937 random(23);
  std::vector<std::pair<size_t, size_t>> cuts = {{0, 0}, {0, 100}, {100, 0}, {1, 1}, {65536, 65536}, {3, 131071}};
  for (int round = 0; round < 100; ++round) cuts.push_back({random() % 100000, random() % 100000});
  for (const auto& [a, b] : cuts) {
    const uint8_t* p = data.data();
    ASSERT_EQ(BF_Crc32Combine(BF_Crc32(0, p, a), BF_Crc32(0, p + a, b), b), BitwiseCrc(p, a + b)) << a << "+" << b;
  }
}

// Lengths around the folding's 64- and 16-byte steps and long runs, at every alignment, and
// continued from a running value as the copy does from chunk to chunk.
TEST(Crc32, EachWayMatchesTheBitwiseDefinition) {
  struct Way {
    const char* name;
    BF_iCrcFunction crc;
  };
  const std::vector<Way> ways = {{"slices", BF_iCrc32Slices}, {"folding", BF_iCrc32Folding()}};
  const std::vector<uint8_t> data = Noise(70000, 3);
  std::mt19937 random(17);
  for (const Way& way : ways) {
    if (!way.crc) continue;  // no carry-less multiplication here
    for (int round = 0; round < 400; ++round) {
      const size_t at = random() % 16;
      const size_t size = round < 200 ? 48 + random() % 160 : random() % (data.size() - at);
      const uint8_t* p = data.data() + at;
      ASSERT_EQ(way.crc(0, p, size), BitwiseCrc(p, size)) << way.name << " " << size << "@" << at;
      const size_t cut = size ? random() % size : 0;
      ASSERT_EQ(way.crc(way.crc(0, p, cut), p + cut, size - cut), BitwiseCrc(p, size))
          << way.name << " " << size << "@" << at << " cut " << cut;
    }
  }
}

}  // namespace
