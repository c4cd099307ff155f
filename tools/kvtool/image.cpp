// kvtool image: pictures as the setup program sees them. `info` prints what the program's own
// loader makes of a BMP, TGA or JPEG file; `convert` writes that decoded picture as a PNG (with
// alpha when the picture has real alpha), so that an artist can look at exactly what will show.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guib/graphics/guib_image.h"
#include "guib/graphics/guib_png.h"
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
  const int ok = GUIB_WritePngFile(out, image);
  std::free(image.pixels);
  if (!ok) {
    std::fprintf(stderr, "kvtool image: cannot write %s\n", out);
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
