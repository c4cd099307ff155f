// c_GUIB_Font from a font file: the file is read whole through BigFile (disk or archive) into a
// record store and loaded from it like any other store.
#include <memory>

#include "bigfile/bigfile.h"
#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_store.h"

namespace {

// A font file is a few kilobytes; anything past this is not one and is not held in memory.
constexpr uint64_t kLargestFontFile = uint64_t(64) << 20;
// Read access, the bit BigFile always adds.
constexpr uint32_t kReadAccess = 0x80000000;

struct ByteFree {
  void operator()(uint8_t* p) const { W_Free(p); }
};

// The store of a font file, or null when the file cannot be read whole.
c_GUIB_RecordStore* iReadStore(const char* fileName) {
  if (!fileName) return nullptr;
  const BF_Handle file = BF_Open(fileName, kReadAccess);
  if (!file) return nullptr;
  c_GUIB_RecordStore* store = nullptr;
  const uint64_t size = BF_GetSize(file);
  if (size <= kLargestFontFile) {
    std::unique_ptr<uint8_t, ByteFree> bytes(
        static_cast<uint8_t*>(W_AllocNamed(size_t(size) + 1, "Font file", W_TAG_GUIB_OBJECTS)));
    uint64_t done = 0;
    while (bytes && done < size) {
      const uint32_t got = BF_Read(file, bytes.get() + done, uint32_t(size - done));
      if (got == 0) break;
      done += got;
    }
    if (bytes && done == size) store = new c_GUIB_RecordStore(bytes.get(), size_t(size));
  }
  BF_Close(file);
  return store;
}

}  // namespace

c_GUIB_Font::c_GUIB_Font(const char* fileName) : c_GUIB_Font() {
  c_GUIB_RecordStore* store = iReadStore(fileName);
  if (!store) return;
  LoadFromStore(store, 0);
  store->Release();
}
