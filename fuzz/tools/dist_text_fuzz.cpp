// The distribution check's reading of stored texts: any bytes a medium holds, decoded as the
// loader does and searched for the marks of a wrong encoding; and the UTF-8 sources dist build
// reads, which must come back unchanged from their UTF-16 form.
#include <algorithm>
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
  if (const auto broken = kvtool::FirstUndecodable(loaded, !utf16))
    if (broken->line < 1) std::abort();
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
    // The loader reads UTF-16 back when some unit has a zero high byte, as every text database
    // file's commands do; then it reads the text itself.
    const std::u16string back = kvtool::DecodeAsLoaded(stored, &storedUtf16);
    const bool detectable = std::any_of(text.begin(), text.end(), [](char16_t u) { return u < 0x100; });
    if (encoding == kvtool::StoredEncoding::Utf16 && detectable && back != text) std::abort();
  } else if (line < 1) {
    std::abort();
  }
  return 0;
}
