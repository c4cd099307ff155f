// The license page's reading of a license file: a byte-order mark or none, odd sizes, zeros.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/inst_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = INST_LicenseText(reinterpret_cast<const char*>(data), size);
  // Never longer than the units the bytes hold, and never holding the end marker.
  if (text.size() > size || text.find(u'\0') != std::u16string::npos) __builtin_trap();
  return 0;
}
