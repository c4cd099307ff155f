// Font files come from the medium: whatever bytes arrive are loaded as a font and then used the
// way the GUI uses fonts (measuring, drawing at a point, the wrapped layout with its ellipsis,
// copying), so that glyph sizes and bitmaps from the file are exercised too.
#include <cstdint>

#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* store = new c_GUIB_RecordStore(data, size);
  auto* font = new c_GUIB_Font();
  if (font->LoadFromStore(store, 0) == W_OK && font->GetGlyphCount() > 0) {
    auto* target = new c_GUIB_Bitmap(64, 32);
    target->SetColour(0);
    target->FillRect(0, 0, 64, 32);
    static const W_WChar kText[] = u"Ab c\tdef\nghij klmnopqrstuvwxyz ... 0123456789";
    GUIB_Rect rect{2, 3, 40, 20};
    font->GetTextRectW(kText, &rect, 0x30);
    font->OutTextA(target, 0xFF102030, -3, 5, "AB\nab...");
    font->OutTextRect(target, 0xFF405060, kText, GUIB_Rect{1, 1, 30, 25});
    font->GetTextHeight(kText, 20);
    auto* copy = new c_GUIB_Font();
    copy->CopyFrom(font);
    copy->OutTextW(target, 0xFF000000, 0, 0, kText);
    copy->Release();
    target->Release();
  }
  font->Release();
  store->Release();
  return 0;
}
