// Input: 3 bytes of output capacity (low 16 bits), then one LZW stream. The decoder must agree
// with the byte-by-byte decoder on success, bytes produced and every byte of the output buffer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bigfile/lzw/lzw.h"
#include "tests/bigfile/lzw_reference.h"

namespace {
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint32_t capacity = (data[0] | data[1] << 8 | data[2] << 16) & 0xFFFF;
  const std::vector<uint8_t> stream(data + 3, data + size);

  std::vector<uint8_t> expected(capacity, 0xA5);
  const lzwtest::RefResult ref = lzwtest::RefDecode(stream, expected);

  static bool started = LZW_Init(nullptr) == W_OK;
  (void)started;
  LZW_SetMessageHook(Quiet);
  std::vector<uint8_t> out(capacity, 0xA5);
  LZW_Decoder* decoder = LZW_CreateDecoder(out.data(), capacity, stream.data(), static_cast<uint32_t>(stream.size()));
  if (!decoder) abort();
  const bool ok = LZW_Decode(decoder) != 0;
  const uint32_t produced = LZW_GetProduced(decoder);
  LZW_DestroyDecoder(decoder);
  if (ok != ref.ok || produced != ref.produced || out != expected) abort();
  return 0;
}
