// Makes one shell link with the installer's own link code, so that links made by the Windows and
// the native build for the same parameters can be compared with Windows tools.
// Usage: link_maker LINK TARGET DESCRIPTION WORKDIR ICON INDEX ARGUMENTS ("-" leaves a text out).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "installer/inst_temp.h"
#include "platform/w_shell.h"

namespace {
const char* Optional(const char* text) { return std::strcmp(text, "-") == 0 ? nullptr : text; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: link_maker LINK TARGET DESCRIPTION WORKDIR ICON INDEX ARGUMENTS\n");
    return 2;
  }
  if (W_ComInit() != W_OK) return 1;
  const int made = INST_CreateLink(argv[1], argv[2], Optional(argv[3]), Optional(argv[4]), Optional(argv[5]),
                                   std::atoi(argv[6]), Optional(argv[7]));
  W_ComExit();
  if (!made) std::fprintf(stderr, "link_maker: no link made at %s\n", argv[1]);
  return made ? 0 : 1;
}
