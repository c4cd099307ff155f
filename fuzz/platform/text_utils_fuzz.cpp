// Text from data files meets these helpers first: comment stripping, splitting, number parsing
// and the check of formats that come from text slots.
#include <cstdint>
#include <vector>

#include "platform/w_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<W_WChar> wide(size / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size; i += 2) wide[i / 2] = static_cast<W_WChar>(data[i] | data[i + 1] << 8);
  std::vector<W_WChar> stripped(wide.size());
  uint8_t inBlock = size ? data[0] & 1 : 0;
  W_WStripComments(stripped.data(), wide.data(), &inBlock);
  int32_t value;
  W_WStrToInt(&value, stripped.data());

  std::vector<char> narrow(data, data + size);
  narrow.push_back(0);
  char letters[16];
  W_FormatConversions(letters, sizeof letters, narrow.data());
  std::vector<char> tokens(narrow.size() + 1);
  W_StrSplit(tokens.data(), narrow.data(), " .\\");
  return 0;
}
