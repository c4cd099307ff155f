// CRC-32 by folding: the running remainder is kept as 128 bits (four of them, to keep four
// multiplications in flight), and each step multiplies it, without carries, by x to the power of
// the distance it moves ahead modulo the polynomial, then adds the next input. What remains is
// brought to 32 bits with one more fold and a Barrett reduction. The constants are those powers,
// bit-reflected like the CRC itself. Chosen at run time: only processors with PCLMULQDQ have it.
#include "bigfile/bf_crc_internal.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace {

// x^(4*128+32), x^(4*128-32): folding across 64 bytes; x^(128+32), x^(128-32): across 16;
// x^64: from 96 bits to 64. Then the polynomial and floor(x^64 / polynomial) for Barrett.
constexpr long long kFold4Low = 0x154442bd4, kFold4High = 0x1c6e41596;
constexpr long long kFold1Low = 0x1751997d0, kFold1High = 0x0ccaa009e;
constexpr long long kFold64 = 0x163cd6124;
constexpr long long kPolynomial = 0x1db710641, kQuotient = 0x1f7011641;

// Thread stacks on 32-bit Windows are only 4-byte aligned; the vectors spilled here need 16.
#if defined(__i386__)
#define BF_FOLD_TARGET __attribute__((target("pclmul,sse4.1"), force_align_arg_pointer))
#else
#define BF_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))
#endif

BF_FOLD_TARGET inline __m128i iFold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

BF_FOLD_TARGET inline __m128i iLoad(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

BF_FOLD_TARGET uint32_t iCrc32Folding(uint32_t crc, const void* data, size_t size) {
  auto* p = static_cast<const uint8_t*>(data);
  if (size < 64) return BF_iCrc32Slices(crc, p, size);
  __m128i x0 = _mm_xor_si128(iLoad(p), _mm_cvtsi32_si128(static_cast<int>(~crc)));
  __m128i x1 = iLoad(p + 16), x2 = iLoad(p + 32), x3 = iLoad(p + 48);
  p += 64;
  size -= 64;
  const __m128i fold4 = _mm_set_epi64x(kFold4High, kFold4Low);
  for (; size >= 64; size -= 64, p += 64) {
    x0 = iFold(x0, fold4, iLoad(p));
    x1 = iFold(x1, fold4, iLoad(p + 16));
    x2 = iFold(x2, fold4, iLoad(p + 32));
    x3 = iFold(x3, fold4, iLoad(p + 48));
  }
  const __m128i fold1 = _mm_set_epi64x(kFold1High, kFold1Low);
  __m128i x = iFold(iFold(iFold(x0, fold1, x1), fold1, x2), fold1, x3);
  for (; size >= 16; size -= 16, p += 16) x = iFold(x, fold1, iLoad(p));

  // 128 bits to 96, then to 64.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, fold1, 0x10));
  x = _mm_xor_si128(_mm_srli_si128(x, 4),
                    _mm_clmulepi64_si128(_mm_and_si128(x, low32), _mm_set_epi64x(0, kFold64), 0x00));
  // Barrett: the quotient's estimate times the polynomial, subtracted, leaves the remainder.
  const __m128i barrett = _mm_set_epi64x(kQuotient, kPolynomial);
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10), low32);
  x = _mm_xor_si128(x, _mm_clmulepi64_si128(t, barrett, 0x00));
  const uint32_t folded = ~static_cast<uint32_t>(_mm_extract_epi32(x, 1));
  return BF_iCrc32Slices(folded, p, size);
}

}  // namespace

BF_iCrcFunction BF_iCrc32Folding() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1") ? iCrc32Folding : nullptr;
}

#else

BF_iCrcFunction BF_iCrc32Folding() { return nullptr; }

#endif
