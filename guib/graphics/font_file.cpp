// c_GUIB_Font from a font file: the file is read whole through BigFile (disk or archive) into a
// record store and loaded from it like any other store.
#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_store.h"

namespace {
// A font file is a few kilobytes; anything past this is not one and is not held in memory.
constexpr size_t kLargestFontFile = size_t(64) << 20;
}  // namespace

c_GUIB_Font::c_GUIB_Font(const char* fileName) : c_GUIB_Font() {
  if (!fileName) return;
  c_GUIB_RecordStore* store = c_GUIB_RecordStore::FromFile(fileName, kLargestFontFile);
  LoadFromStore(store, 0);
  store->Release();
}
