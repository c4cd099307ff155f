// kvtool image: pictures as the setup program sees them. `info` prints what the program's own
// loader makes of a BMP, TGA or JPEG file; `convert` writes that decoded picture as a PNG (with
// alpha when the picture has real alpha), so that an artist can look at exactly what will show.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <png.h>

#include "guib/graphics/guib_image.h"
#include "tools/kvtool/archive_session.h"
#include "tools/kvtool/commands.h"

namespace {

constexpr const char* kUsage =
    "usage: kvtool image info IN             print: width height bytesPerPixel alphaFlag\n"
    "       kvtool image convert IN OUT.png  decode IN (.bmp, .tga, .jpg or .jepg) and write a PNG\n"
    "IN is a picture file, or ARCHIVE.cbf:NAME for a picture inside an archive.\n";

// A picture inside an archive, read the way the setup program reads it: through BigFile.
int LoadFromArchive(const std::string& archive, const std::string& name, GUIB_ImageData* image) {
  kvtool::ArchiveSession session;
  if (!session.Mount("image", archive)) return 0;
  if (!GUIB_LoadImage(name.c_str(), image)) {
    std::fprintf(stderr, "kvtool image: %s: %s is missing, not named .bmp, .tga, .jpg or .jepg, or not a "
                 "picture the setup program can read\n", archive.c_str(), name.c_str());
    return 0;
  }
  return 1;
}

// Decodes the file with the reader its extension names. Returns 0 after printing why not.
int Load(const char* path, GUIB_ImageData* image) {
  const std::string in = path;
  const size_t split = in.find(".cbf:");
  if (split != std::string::npos) return LoadFromArchive(in.substr(0, split + 4), in.substr(split + 5), image);
  const int type = GUIB_ImageTypeOfName(path);
  if (type == GUIB_IMAGE_UNKNOWN) {
    std::fprintf(stderr, "kvtool image: %s: the name does not end in .bmp, .tga, .jpg or .jepg\n", path);
    return 0;
  }
  c_GUIB_FileImageSource file(path);
  if (!file.IsOpen()) {
    std::fprintf(stderr, "kvtool image: cannot open %s\n", path);
    return 0;
  }
  if (!GUIB_LoadImageFrom(file, type, image)) {
    std::fprintf(stderr, "kvtool image: %s is not a picture the setup program can read\n", path);
    return 0;
  }
  return 1;
}

// libpng reports errors by longjmp: nothing in here needs a destructor.
int WritePng(FILE* file, const GUIB_ImageData& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  const bool alpha = image.bytesPerPixel == 4 && (image.flags & GUIB_IMAGE_ALPHA);
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(image.width), image.height, 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Four bytes without real alpha: the fourth byte of each pixel is dropped.
  if (image.bytesPerPixel == 4 && !alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  const size_t rowBytes = size_t(image.width) * image.bytesPerPixel;
  for (uint32_t y = 0; y < image.height; ++y) png_write_row(png, image.pixels + y * rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 1;
}

int Info(const char* in) {
  GUIB_ImageData image;
  if (!Load(in, &image)) return 1;
  std::printf("%d %u %u %u\n", image.width, image.height, image.bytesPerPixel, image.flags & GUIB_IMAGE_ALPHA);
  std::free(image.pixels);
  return 0;
}

int Convert(const char* in, const char* out) {
  GUIB_ImageData image;
  if (!Load(in, &image)) return 1;
  FILE* file = std::fopen(out, "wb");
  int ok = file && WritePng(file, image);
  if (file && std::fclose(file) != 0) ok = 0;
  std::free(image.pixels);
  if (!ok) {
    std::fprintf(stderr, "kvtool image: cannot write %s\n", out);
    if (file) std::remove(out);
    return 1;
  }
  return 0;
}

}  // namespace

int KvTool_Image(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "convert") == 0) return Convert(argv[2], argv[3]);
  std::fputs(kUsage, stderr);
  return 2;
}
