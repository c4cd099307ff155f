// The caption table: each entry keeps a narrow and a wide copy of its text and the length.
#include <cstring>

#include "guib/widgets/guib_captions.h"
#include "platform/w_string.h"

namespace {

// Holds the texts of the standard captions in one global table, each in two encodings so that the
// getters never convert or allocate. SetA and SetW copy the given text into both forms and hand
// the copies to iStore, which owns them from then on. The getters lend out pointers into the
// table, valid until that entry is set again or iExit runs.
struct Entry {
  char* narrow;
  W_WChar* wide;
  int32_t length;
};

Entry g_Captions[GUIB_CAPTION_COUNT];

struct Default {
  uint32_t index;
  const char* text;
};

const Default kDefaults[] = {
    {GUIB_CAPTION_OK, "Ok"},
    {GUIB_CAPTION_CANCEL, "Cancel"},
    {GUIB_CAPTION_RETRY, "Retry"},
    {GUIB_CAPTION_YES, "Yes"},
    {GUIB_CAPTION_NO, "No"},
    {GUIB_CAPTION_BACK, "Back"},
    {GUIB_CAPTION_PREVIOUS, "Previous"},
    {GUIB_CAPTION_NEXT, "Next"},
    {GUIB_CAPTION_AGREE, "I agree"},
    {GUIB_CAPTION_FREE, "free"},
    {GUIB_CAPTION_DRIVE_UNKNOWN, "unknown"},
    {GUIB_CAPTION_DRIVE_REMOVABLE, "removable"},
    {GUIB_CAPTION_DRIVE_FIXED, "fixed"},
    {GUIB_CAPTION_DRIVE_NETWORK, "network"},
    {GUIB_CAPTION_DRIVE_CDROM, "CD_ROM"},
    {GUIB_CAPTION_DRIVE_RAM, "RAM drive"},
};

// Resetting the pointers keeps a second clear from freeing them twice.
void iClear(Entry& entry) {
  W_Free(entry.narrow);
  W_Free(entry.wide);
  entry = Entry{nullptr, nullptr, 0};
}

// Takes over both copies; a copy that could not be made leaves the entry clear.
void iStore(uint32_t index, char* narrow, W_WChar* wide, int32_t length) {
  Entry& entry = g_Captions[index];
  // The caller has copied its text by now, so setting an entry from its own current text works.
  iClear(entry);
  // A null text also comes this way and simply clears the entry.
  if (!narrow || !wide) {
    W_Free(narrow);
    W_Free(wide);
    return;
  }
  entry = Entry{narrow, wide, length};
}

template <typename T>
T* iAlloc(int32_t length) {
  // One unit more for the terminator: "Retry" takes 6 bytes narrow and 12 wide.
  return static_cast<T*>(W_AllocNamed((size_t(length) + 1) * sizeof(T), "Caption", W_TAG_GUIB_CAPTIONS));
}

const Entry& iRead(uint32_t index) {
  // An index out of range and an entry that is empty or was never set both lead to the fallback
  // entry.
  if (index < GUIB_CAPTION_COUNT && g_Captions[index].length > 0) return g_Captions[index];
  return g_Captions[GUIB_CAPTION_FALLBACK];
}

}  // namespace

void GUI_MultiLanguage::SetA(uint32_t index, const char* text) {
  if (index >= GUIB_CAPTION_COUNT) return;
  if (!text) return iStore(index, nullptr, nullptr, 0);
  const int32_t length = W_StrLen(text);
  char* narrow = iAlloc<char>(length);
  W_WChar* wide = iAlloc<W_WChar>(length);
  if (narrow) std::memcpy(narrow, text, size_t(length) + 1);
  if (wide) W_StrToWStr(wide, text);
  iStore(index, narrow, wide, length);
}

void GUI_MultiLanguage::SetW(uint32_t index, const W_WChar* text) {
  if (index >= GUIB_CAPTION_COUNT) return;
  if (!text) return iStore(index, nullptr, nullptr, 0);
  const int32_t length = W_WStrLen(text);
  char* narrow = iAlloc<char>(length);
  W_WChar* wide = iAlloc<W_WChar>(length);
  if (wide) std::memcpy(wide, text, (size_t(length) + 1) * sizeof(W_WChar));
  if (narrow) W_WStrToStr(narrow, text);
  iStore(index, narrow, wide, length);
}

const W_WChar* GUI_MultiLanguage::GetW(uint32_t index) {
  const Entry& entry = iRead(index);
  // The fallback itself may be unset, before iInit or after iExit; callers still get a string and
  // not null.
  return entry.wide ? entry.wide : u"";
}

const char* GUI_MultiLanguage::GetA(uint32_t index) {
  const Entry& entry = iRead(index);
  return entry.narrow ? entry.narrow : "";
}

void GUI_MultiLanguage::iInit() {
  // Drops earlier texts, so a repeated call restores the defaults without leaking.
  iExit();
  SetA(GUIB_CAPTION_FALLBACK, "");
  for (const Default& d : kDefaults) SetA(d.index, d.text);
}

void GUI_MultiLanguage::iExit() {
  for (Entry& entry : g_Captions) iClear(entry);
}
