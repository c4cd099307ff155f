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
#include "tools/kvtool/tool_io.h"

namespace {

constexpr const char* kNames = "named .bmp, .tga, .jpg or .jepg";

// Why the program passes over a picture of this name, or empty when it reads it.
std::string RefusedName(const std::string& name) {
  if (GUIB_ImageTypeOfName(name.c_str()) != GUIB_IMAGE_UNKNOWN) return {};
  const size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : extension) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == "jpeg")
    return kvtool::Join("'", name, "': the setup program reads JPEG pictures only when they are named .jpg (or "
                        ".jepg), never .jpeg; rename the file to .jpg, and the text slot that names it");
  return kvtool::Join("'", name, "': the setup program reads pictures ", kNames, " and passes over this one");
}

// A picture inside an archive, read the way the setup program reads it: through BigFile.
int LoadFromArchive(const kvtool::Args& args, const std::string& archive, const std::string& name,
                    GUIB_ImageData* image) {
  kvtool::ArchiveSession session;
  if (!session.Mount(args.Name(), archive)) return 0;
  if (const std::string refused = RefusedName(name); !refused.empty()) return args.Fail(refused), 0;
  if (!GUIB_LoadImage(name.c_str(), image)) {
    args.Fail(kvtool::Join(archive, ": '", name, "' is not in the archive, or not a picture the setup program can "
                           "read (kvtool archive list shows the names)"));
    return 0;
  }
  return 1;
}

// Decodes the file with the reader its extension names. Returns 0 after printing why not.
int Load(const kvtool::Args& args, GUIB_ImageData* image) {
  const std::string& in = args.Operand(0);
  const size_t split = in.find(".cbf:");
  if (split != std::string::npos) return LoadFromArchive(args, in.substr(0, split + 4), in.substr(split + 5), image);
  if (const std::string refused = RefusedName(in); !refused.empty()) return args.Fail(refused), 0;
  c_GUIB_FileImageSource file(in.c_str());
  if (!file.IsOpen()) return args.Fail(kvtool::Join("cannot open '", in, "'")), 0;
  if (!GUIB_LoadImageFrom(file, GUIB_ImageTypeOfName(in.c_str()), image))
    return args.Fail(kvtool::Join("'", in, "' is damaged, or of a kind of its format the setup program does not "
                                  "read (kvtool help image info lists them)")), 0;
  return 1;
}

int Info(const kvtool::Args& args) {
  GUIB_ImageData image;
  if (!Load(args, &image)) return 1;
  std::printf("%d %u %u %u\n", image.width, image.height, image.bytesPerPixel, image.flags & GUIB_IMAGE_ALPHA);
  std::free(image.pixels);
  return 0;
}

int Convert(const kvtool::Args& args) {
  GUIB_ImageData image;
  if (!Load(args, &image)) return 1;
  const int ok = GUIB_WritePngFile(args.Operand(1).c_str(), image);
  std::free(image.pixels);
  if (!ok) return args.Fail(kvtool::Join("cannot write '", args.Operand(1), "'"));
  return 0;
}

constexpr const char* kInNote =
    "IN is a picture file, or ARCHIVE.cbf:NAME for a picture inside an archive, read through the setup program's "
    "archive reader. The program reads BMP (uncompressed, 24 bits, or 8 bits with a full palette, bottom row "
    "first), TGA (colour-mapped, true colour or grey, plain or run-length) and JPEG pictures, chosen by the name's ending: .bmp, .tga, .jpg or .jepg in any letter case; a JPEG "
    "named .jpeg is passed over, so rename it to .jpg.";

const kvtool::Command kCommands[] = {
    {"image", "info", "IN",
     "Prints what the setup program's loader makes of a picture: width, height, bytes per pixel and whether it has "
     "alpha (1) or not (0).",
     {}, 1, 1, Info, kInNote},
    {"image", "convert", "IN OUT.png",
     "Decodes a picture as the setup program does and writes it as a PNG (with alpha when the picture has it), to "
     "see exactly what will show.",
     {}, 2, 2, Convert, kInNote},
};

}  // namespace

std::span<const kvtool::Command> KvTool_ImageCommands() { return kCommands; }
