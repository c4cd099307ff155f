// kvtool: the studio's authoring tool. Each command group lives in a file of its own.
#include <cstdio>
#include <cstring>

#include "tools/kvtool/commands.h"

namespace {

struct CommandGroup {
  const char* name;
  int (*run)(int argc, char** argv);  // argv[0] is the group's name
  const char* usage;
};

const CommandGroup kGroups[] = {
    {"version", KvTool_Version, "version                      print the tool's version"},
    {"text", KvTool_Text, "text dump FILE LANG [--base FILE]   print the slots a text file sets\n"
                          "  kvtool text check FILE... [--lang ID]     report every problem of text files"},
    {"store", KvTool_Store, "store dump FILE              print the record tree of a record store"},
    {"lzw", KvTool_Lzw, "lzw encode|decode --size N   one raw LZW stream, standard input to output"},
    {"archive", KvTool_Archive, "archive pack|list|cat|extract|verify ...   cbf archives"},
    {"font", KvTool_Font, "font build FONT.ttf --size PX OUT.fnt [--chars RANGES] [--colour 0xAARRGGBB] [--force]\n"
                          "  kvtool font render FONT.fnt TEXT OUT.png [--width W] [--force]"},
    {"image", KvTool_Image, "image info IN                print width, height, bytes per pixel and alpha flag\n"
                            "  kvtool image convert IN OUT.png      decode a BMP, TGA or JPEG file and write a PNG"},
    {"gui", KvTool_Gui, "gui gallery OUT.png          draw every state of the button, label, panel and scroll bar"},
    {"dist", KvTool_Dist, "dist build PROJECT OUT | dist check DIR [--strict] | dist slots [OUT.md]   whole distributions"},
};

int Usage() {
  std::fprintf(stderr, "usage: kvtool COMMAND ...\n");
  for (const auto& group : kGroups) std::fprintf(stderr, "  kvtool %s\n", group.usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  for (const auto& group : kGroups)
    if (std::strcmp(argv[1], group.name) == 0) return group.run(argc - 1, argv + 1);
  std::fprintf(stderr, "kvtool: unknown command '%s'\n", argv[1]);
  return Usage();
}
