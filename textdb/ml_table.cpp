// The string table: 1001 slots, each a narrow and a wide text made and freed together, with
// slot 1000 as the fallback for every slot that is not set.
#include <cstring>

#include "platform/w_string.h"
#include "textdb/ml_internal.h"
#include "textdb/ml_text.h"

namespace {

// Both pointers are set or both are null. `length` leaves out the terminator. A loaded text keeps
// its length from before unescaping: a, backslash, n, b counts as 4 although 3 units remain.
struct Slot {
  char* narrow = nullptr;
  W_WChar* wide = nullptr;
  int length = 0;
};

Slot g_slots[ML_SLOT_COUNT];

void FreeSlot(Slot& slot) {
  W_Free(slot.narrow);
  W_Free(slot.wide);
  // Null pointers make the slot read as unset, and a second FreeSlot finds nothing left to free.
  slot = Slot{};
}

// The argument is unsigned, so a negative int converted to it lands on 1000 as well.
unsigned Clamp(unsigned slot) { return slot > ML_SLOT_FALLBACK ? ML_SLOT_FALLBACK : slot; }

const Slot& ReadSlot(unsigned index) {
  index = Clamp(index);
  // If slot 1000 is unset too, the result is that empty slot: null text, length 0.
  if (!g_slots[index].narrow) index = ML_SLOT_FALLBACK;
  return g_slots[index];
}

}  // namespace

const char* ML_GetString(unsigned slot) { return ReadSlot(slot).narrow; }

const W_WChar* ML_GetStringW(unsigned slot) {
  unsigned index = Clamp(slot);
  if (!g_slots[index].wide) index = ML_SLOT_FALLBACK;
  return g_slots[index].wide;
}

int ML_GetStringEx(unsigned slot, const char** text) {
  const Slot& s = ReadSlot(slot);
  if (text) *text = s.narrow;
  return s.length;
}

bool ML_GetNumber(unsigned slot, int32_t* out) {
  // Refused here rather than clamped: 1001 gives false, while an unset slot 5 is still read
  // through slot 1000.
  if (slot > ML_SLOT_FALLBACK) return false;
  const char* text = ReadSlot(slot).narrow;
  if (!text) return false;
  int32_t value;
  if (W_StrToInt(&value, text) != W_OK) return false;
  if (out) *out = value;
  return true;
}

bool ML_IsSet(unsigned slot) { return slot <= ML_SLOT_FALLBACK && g_slots[slot].narrow; }

void ML_SetString(unsigned slot, const char* text) {
  if (slot > ML_SLOT_FALLBACK) return;
  Slot& s = g_slots[slot];
  // The old text goes before the new one is read, so `text` must not point into this slot. If
  // memory runs out, the slot ends unset.
  FreeSlot(s);
  if (!text) return;
  const int length = W_StrLen(text);
  char* narrow = static_cast<char*>(W_AllocNamed(static_cast<size_t>(length) + 1, "ML String", 0));
  W_WChar* wide = static_cast<W_WChar*>(
      W_AllocNamed((static_cast<size_t>(length) + 1) * sizeof(W_WChar), "ML String", 0));
  if (!narrow || !wide) {  // a slot is either fully set or unset
    W_Free(narrow);
    W_Free(wide);
    return;
  }
  std::memcpy(narrow, text, static_cast<size_t>(length) + 1);
  W_StrToWStr(wide, text);
  s.narrow = narrow;
  s.wide = wide;
  s.length = length;
}

void ML_SetStringW(unsigned slot, const W_WChar* text) {
  if (slot > ML_SLOT_FALLBACK) return;
  if (!text) return ML_SetString(slot, nullptr);
  const int length = W_WStrLen(text);
  char* narrow = static_cast<char*>(W_AllocNamed(static_cast<size_t>(length) + 1, "ML String", 0));
  W_WChar* wide = static_cast<W_WChar*>(
      W_AllocNamed((static_cast<size_t>(length) + 1) * sizeof(W_WChar), "ML String", 0));
  // Nothing has been freed yet: on failure the slot keeps its old text.
  if (!narrow || !wide) {
    W_Free(narrow);
    W_Free(wide);
    return;
  }
  Slot& s = g_slots[slot];
  FreeSlot(s);
  W_WStrCopy(wide, text);
  W_WStrToStr(narrow, text);
  s.narrow = narrow;
  s.wide = wide;
  s.length = length;
}

// Takes over `text` on every path: it becomes the slot's wide text or is freed, so the caller must
// not free it.
void ML_iStoreText(unsigned slot, W_WChar* text, int length) {
  if (slot > ML_SLOT_FALLBACK) {
    W_Free(text);
    return;
  }
  Slot& s = g_slots[slot];
  FreeSlot(s);
  ML_Unescape(text, text);
  // Sized by the stored length: escapes only ever shorten the text.
  char* narrow = static_cast<char*>(W_AllocNamed(static_cast<size_t>(length) + 1, "ML String ANSI", 0));
  if (!narrow) {
    W_Free(text);
    return;
  }
  W_WStrToStr(narrow, text);
  s.narrow = narrow;
  s.wide = text;
  s.length = length;
}

void ML_Free() {
  for (Slot& s : g_slots) FreeSlot(s);
}

int ML_CheckIntFormat(const W_WChar* format) {
  // What the format reads, as the formatter itself parses it: nothing, or one plain int.
  char reads[8];
  if (W_WFormatConversions(reads, sizeof reads, format) < 0) return -1;
  // Tested first because strchr also finds the terminating zero of its string. "%d MB" gives 1,
  // "%d %d" and "%s" give -1.
  if (reads[0] == 0) return 0;
  return (reads[1] == 0 && std::strchr("diuxXo", reads[0])) ? 1 : -1;
}

int ML_FormatSlotInt(W_WChar* dst, size_t capacity, unsigned slot, int value) {
  const W_WChar* format = ML_GetStringW(slot);
  // Null comes back when slot 1000 is unset; the result is then an empty text.
  if (!format) format = u"";
  if (ML_CheckIntFormat(format) < 0) return W_WStrCopyN(dst, capacity, format);
  return W_WFormat(dst, capacity, format, value);
}
