// Table-driven CRC-32, sixteen bytes per step ("slicing"): table k maps a byte to its CRC after
// k further zero bytes, so sixteen lookups fold sixteen input bytes at once. Only the four
// lookups of the first word depend on the running CRC; the other twelve are summed apart, which
// keeps the chain from one step to the next short. The tables (16 KB) are built at compile time.
// Processors that multiply without carries take the folding way instead (bf_crc_fold.cpp), which
// is several times faster.
#include "bigfile/bf_crc.h"

#include "bigfile/bf_crc_internal.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr int kSlices = 16;

using Tables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr Tables iMakeTables() {
  Tables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t crc = b;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ kPolynomial : crc >> 1;
    t[0][b] = crc;
  }
  for (int k = 1; k < kSlices; ++k)
    for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  return t;
}

constexpr Tables kTables = iMakeTables();

// Multiplication of polynomials modulo the CRC's, both in the reflected form (x^0 is the top bit).
uint32_t iMultiplyModulo(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t bit = 0x80000000u; bit != 0; bit >>= 1) {
    if (a & bit) product ^= b;
    b = b & 1 ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

inline uint32_t iLoad32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

uint32_t BF_iCrc32Slices(uint32_t crc, const void* data, size_t size) {
  const auto& t = kTables;
  auto* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  // Word w of a step holds the bytes that k = 15 - 4w - i further bytes follow, i its byte index.
  auto fold = [](uint32_t word, int first) {
    const auto& t = kTables;
    return t[first][word & 0xFF] ^ t[first - 1][(word >> 8) & 0xFF] ^ t[first - 2][(word >> 16) & 0xFF] ^
           t[first - 3][word >> 24];
  };
  for (; size >= 16; size -= 16, p += 16) {
    const uint32_t rest = fold(iLoad32(p + 4), 11) ^ fold(iLoad32(p + 8), 7) ^ fold(iLoad32(p + 12), 3);
    crc = fold(iLoad32(p) ^ crc, 15) ^ rest;
  }
  for (; size > 0; --size) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
  return ~crc;
}

uint32_t BF_Crc32(uint32_t crc, const void* data, size_t size) {
  static const BF_iCrcFunction chosen = BF_iCrc32Folding() ? BF_iCrc32Folding() : BF_iCrc32Slices;
  return chosen(crc, data, size);
}

// Appending n bytes multiplies the first piece's remainder by x^(8n); the second piece's own
// remainder adds to it (the inversions of the two cancel out).
uint32_t BF_Crc32Combine(uint32_t first, uint32_t second, size_t secondSize) {
  uint32_t power = 0x80000000u;    // x^0
  uint32_t square = 0x00800000u;  // x^8, squared for each further bit of the size
  for (size_t n = secondSize; n != 0; n >>= 1) {
    if (n & 1) power = iMultiplyModulo(power, square);
    square = iMultiplyModulo(square, square);
  }
  return iMultiplyModulo(power, first) ^ second;
}
