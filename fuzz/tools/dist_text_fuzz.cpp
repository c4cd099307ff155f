// The distribution check's reading of stored texts: any bytes a medium holds, decoded as the
// loader does and searched for the marks of a wrong encoding; and the UTF-8 sources dist build
// reads, which must come back unchanged from their UTF-16 form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/kvtool/dist_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  bool utf16 = false;
  const std::u16string loaded = kvtool::DecodeAsLoaded(bytes, &utf16);
  for (const kvtool::EncodingFault& fault : kvtool::FindEncodingFaults(loaded))
    if (fault.line < 1 || fault.seen.empty()) std::abort();

  const std::string source(data, data + size);
  std::u16string text;
  int line = 0;
  if (kvtool::DecodeUtf8(source, &text, &line)) {
    if (kvtool::EncodeUtf8(text) != source) std::abort();
    const kvtool::StoredEncoding encoding = kvtool::NarrowestEncoding(text);
    if (kvtool::FirstUnstorable(text, encoding)) std::abort();
    const std::vector<uint8_t> stored = kvtool::EncodeStored(text, encoding);
    bool storedUtf16 = false;
    // What the loader reads back is the text (an 8-bit text without a zero byte at an odd place).
    const std::u16string back = kvtool::DecodeAsLoaded(stored, &storedUtf16);
    if (encoding == kvtool::StoredEncoding::Utf16 && back != text) std::abort();
  } else if (line < 1) {
    std::abort();
  }
  return 0;
}
