// Pictures arrive from media and archives: one picture reader (KV_FUZZ_IMAGE_TYPE, one target per
// reader) on whatever bytes come, read at once and in small pieces, and its result converted into
// a bitmap as the GUI does.
#include <cstdint>
#include <cstdlib>

#include "guib/graphics/guib_bitmap.h"
#include "guib/graphics/guib_image.h"

namespace {

// Hands out at most 3 bytes per read.
class iPieceSource : public c_GUIB_ImageSource {
 public:
  iPieceSource(const uint8_t* data, size_t size) : m_Memory(data, size) {}
  uint32_t Read(void* buffer, uint32_t length) override { return m_Memory.Read(buffer, length < 3 ? length : 3); }
  int Skip(int64_t offset) override { return m_Memory.Skip(offset); }

 private:
  c_GUIB_MemoryImageSource m_Memory;
};

void iCheck(c_GUIB_ImageSource& source) {
  GUIB_ImageData image;
  if (!GUIB_LoadImageFrom(source, KV_FUZZ_IMAGE_TYPE, &image)) return;
  if (image.size != uint64_t(image.width) * image.height * image.bytesPerPixel) std::abort();
  // The conversion is not what is fuzzed here: large pictures skip it to keep the runs fast.
  if (image.size <= (16u << 20)) {
    c_GUIB_Bitmap* bitmap = new c_GUIB_Bitmap();
    if (!bitmap->LoadFromImageData(image)) std::abort();
    bitmap->Release();
  }
  std::free(image.pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  c_GUIB_MemoryImageSource whole(data, size);
  iCheck(whole);
  iPieceSource pieces(data, size);
  iCheck(pieces);
  return 0;
}
