// GUI library: picture file loaders (BMP, TGA, JPEG). A loader turns a file into a plain
// top-down array of 8-bit RGB or RGBA pixels, which the bitmap class converts into its surface.
//
// The readers work on a byte source (read, move forward or back from the current position), so
// that the same code reads a picture from BigFile, a plain file or memory. Pictures arrive from
// media and archives and are treated as hostile: a header whose size passes the limits below is
// refused before anything is allocated, and a short file decodes only the bytes it holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/w_base.h"

// bit 0 of GUIB_ImageData::flags: the fourth byte of each pixel is a real alpha value.
inline constexpr uint32_t GUIB_IMAGE_ALPHA = 0x1;

// The largest picture a loader accepts: pixels per side, and bytes of the decoded pixel array.
inline constexpr uint32_t GUIB_IMAGE_MAX_SIDE = 16384;
inline constexpr uint64_t GUIB_IMAGE_MAX_BYTES = uint64_t(256) << 20;
// Working memory the JPEG decoder may take beyond the pixel array (progressive files keep all
// coefficients), and the most scans a progressive file may have.
inline constexpr uint64_t GUIB_IMAGE_MAX_JPEG_MEMORY = uint64_t(512) << 20;
inline constexpr int GUIB_IMAGE_MAX_JPEG_SCANS = 1000;
// Every scan of a multi-scan file is a pass over the coefficient blocks of its components, so
// the decoding work is bounded as a whole: the blocks all scans pass over may add up to this
// many passes over the whole picture (the usual progressions make about six), or, for small
// pictures, to the whole scan cap over 1024 blocks (a 256 x 256 component). A file asking for
// more is refused when the scan that passes the bound begins.
inline constexpr uint64_t GUIB_IMAGE_MAX_JPEG_PASSES = 32;
inline constexpr uint64_t GUIB_IMAGE_MIN_JPEG_WORK = uint64_t(GUIB_IMAGE_MAX_JPEG_SCANS) * 1024;

// GUIB_ImageTypeOf results.
inline constexpr int GUIB_IMAGE_UNKNOWN = 0;
inline constexpr int GUIB_IMAGE_BMP = 1;
inline constexpr int GUIB_IMAGE_JPEG = 2;
inline constexpr int GUIB_IMAGE_TGA = 3;

struct GUIB_ImageData {
  int32_t width;           // pixels per row
  uint32_t height;         // rows
  uint32_t flags;          // GUIB_IMAGE_ALPHA
  uint32_t size;           // byte size of pixels = width * height * bytesPerPixel
  uint32_t bytesPerPixel;  // 3 (R, G, B) or 4 (R, G, B, A); 0 until a loader succeeds
  // Row 0 at the top, rows packed without padding. Allocated with malloc by the loader; the
  // caller frees it with free after converting it.
  uint8_t* pixels;
};

// Where a reader takes its bytes from.
class c_GUIB_ImageSource {
 public:
  virtual ~c_GUIB_ImageSource() = default;
  // Up to `length` bytes into buffer; fewer only at the end of the data or on an error, 0 there.
  virtual uint32_t Read(void* buffer, uint32_t length) = 0;
  // Moves the position by offset from the current one; 1 on success, 0 on failure.
  virtual int Skip(int64_t offset) = 0;
};

// A source over bytes in memory (kept by the caller while the source is used).
class c_GUIB_MemoryImageSource : public c_GUIB_ImageSource {
 public:
  c_GUIB_MemoryImageSource(const void* data, size_t size)
      : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
  uint32_t Read(void* buffer, uint32_t length) override;
  // Any position at or after the start is accepted; reads past the end give 0.
  int Skip(int64_t offset) override;

 private:
  const uint8_t* m_Data;
  size_t m_Size;
  size_t m_Position = 0;
};

// A source over a file opened through the platform layer (W_FileOpen), closed with the source.
class c_GUIB_FileImageSource : public c_GUIB_ImageSource {
 public:
  explicit c_GUIB_FileImageSource(const char* name);
  ~c_GUIB_FileImageSource() override;
  c_GUIB_FileImageSource(const c_GUIB_FileImageSource&) = delete;
  c_GUIB_FileImageSource& operator=(const c_GUIB_FileImageSource&) = delete;
  // 1 when the file opened.
  int IsOpen() const { return m_File != 0; }
  uint32_t Read(void* buffer, uint32_t length) override;
  int Skip(int64_t offset) override;

 private:
  W_Handle m_File;
};

// 1 BMP, 2 JPEG, 3 TGA, 0 unknown: the extension compared without regard to ASCII case with
// "bmp", "jpg" or "jepg", "tga". "jpeg" is not one of them.
int GUIB_ImageTypeOf(const char* extension);
// The type of a file name: its extension is the text after the last "." that follows the last
// "\"; a name without one, or with nothing after the dot, is of no type (0).
int GUIB_ImageTypeOfName(const char* name);

// The readers: 1 on success with every field of out set and the pixels allocated; 0 on failure
// with out unchanged and nothing left allocated. Pixels the data does not reach (a short file)
// are 0.
int GUIB_LoadBMP(c_GUIB_ImageSource& source, GUIB_ImageData* out);
int GUIB_LoadTGA(c_GUIB_ImageSource& source, GUIB_ImageData* out);
// A fatal decoding error returns 0 with everything released. A file that ends early decodes to
// full size, the missing part filled by the decoder. Greyscale files come out as grey RGB.
int GUIB_LoadJPEG(c_GUIB_ImageSource& source, GUIB_ImageData* out);
// Zeroes out and reads the source with the reader of the type (GUIB_IMAGE_*); 0 for a null out
// or an unknown type.
int GUIB_LoadImageFrom(c_GUIB_ImageSource& source, int type, GUIB_ImageData* out);

// ---- Through BigFile (present in builds that have the archive library) ------------------------
// Zeroes out, picks the reader by the name's extension, opens the file with BF_Open and reads it.
// 1 on success; 0 for a null out, an unknown extension, a file that does not open or a reader's
// failure.
int GUIB_LoadImage(const char* name, GUIB_ImageData* out);
// The readers on an open BigFile handle (a BF_Handle), and the JPEG reader by name, which opens
// the file itself.
int GUIB_LoadBMP(uintptr_t file, GUIB_ImageData* out);
int GUIB_LoadTGA(uintptr_t file, GUIB_ImageData* out);
int GUIB_LoadJPEG(const char* name, GUIB_ImageData* out);
