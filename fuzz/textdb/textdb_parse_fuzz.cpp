// The text database parser over any bytes: encoding detection, lines, comments, commands,
// defines and expansion, in the loader's stop-at-first-error mode and in the checker's mode that
// goes on past errors; then the getters and the slot formatter over what was stored.
#include <cstdint>

#include "textdb/ml_parse.h"
#include "textdb/ml_text.h"

namespace {

class Observer : public ML_ParseObserver {
 public:
  explicit Observer(bool goOn) : goOn_(goOn) {}
  bool OnError(int, const W_WChar* message) override {
    // The message must be a terminated text inside the error buffer.
    int n = 0;
    while (message[n]) ++n;
    if (n >= ML_ERROR_TEXT_CHARS) __builtin_trap();
    return goOn_;
  }

 private:
  bool goOn_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ML_Free();
  ML_SetString(ML_SLOT_FALLBACK, "");
  const bool goOn = size > 0 && (data[size - 1] & 1);
  Observer observer(goOn);
  ML_iParseBytes(data, size, "ENG", &observer);
  W_WChar out[128];
  int32_t number;
  for (unsigned slot = 0; slot <= ML_SLOT_FALLBACK; ++slot) {
    if (!ML_IsSet(slot)) continue;
    ML_GetNumber(slot, &number);
    ML_FormatSlotInt(out, sizeof out / sizeof out[0], slot, 12345);
  }
  ML_Free();
  return 0;
}
