// Pictures by file name: the readers on files opened through BigFile (on disk or inside a
// mounted archive), and the bitmap's constructor and loader from a picture file. Built only
// together with the archive library.
#include <cstdlib>

#include "bigfile/bigfile.h"
#include "guib/graphics/guib_bitmap.h"
#include "guib/graphics/guib_image.h"

namespace {

constexpr uint64_t kSeekFailed = ~uint64_t{0};
constexpr int kSeekCurrent = 1;

// A source over an open BigFile handle, which stays with the caller.
class iBigFileSource : public c_GUIB_ImageSource {
 public:
  explicit iBigFileSource(BF_Handle file) : m_File(file) {}
  uint32_t Read(void* buffer, uint32_t length) override { return BF_Read(m_File, buffer, length); }
  int Skip(int64_t offset) override { return BF_Seek(m_File, offset, kSeekCurrent) != kSeekFailed; }

 private:
  BF_Handle m_File;
};

}  // namespace

int GUIB_LoadBMP(uintptr_t file, GUIB_ImageData* out) {
  iBigFileSource source(file);
  return GUIB_LoadBMP(source, out);
}

int GUIB_LoadTGA(uintptr_t file, GUIB_ImageData* out) {
  iBigFileSource source(file);
  return GUIB_LoadTGA(source, out);
}

int GUIB_LoadJPEG(const char* name, GUIB_ImageData* out) {
  const BF_Handle file = BF_Open(name, 0);
  if (!file) return 0;
  iBigFileSource source(file);
  const int ok = GUIB_LoadJPEG(source, out);
  BF_Close(file);
  return ok;
}

int GUIB_LoadImage(const char* name, GUIB_ImageData* out) {
  if (!out) return 0;
  *out = GUIB_ImageData{};
  const int type = GUIB_ImageTypeOfName(name);
  if (type == GUIB_IMAGE_UNKNOWN) return 0;
  const BF_Handle file = BF_Open(name, 0);
  if (!file) return 0;
  int ok = 0;
  switch (type) {
    case GUIB_IMAGE_BMP: ok = GUIB_LoadBMP(file, out); break;
    case GUIB_IMAGE_TGA: ok = GUIB_LoadTGA(file, out); break;
    case GUIB_IMAGE_JPEG:
      // The JPEG reader opens the file itself.
      BF_Close(file);
      return GUIB_LoadJPEG(name, out);
  }
  BF_Close(file);
  return ok;
}

c_GUIB_Bitmap::c_GUIB_Bitmap(const char* imageName) { LoadImage(imageName); }

int c_GUIB_Bitmap::LoadImage(const char* name) {
  GUIB_ImageData image;
  if (!GUIB_LoadImage(name, &image)) return 0;
  const int ok = LoadFromImageData(image);
  std::free(image.pixels);
  return ok;
}
