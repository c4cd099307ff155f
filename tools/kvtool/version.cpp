#include <cstdio>

#include "tools/kvtool/commands.h"

int KvTool_Version(int, char**) {
  std::printf("kvtool 0.1\n");
  return 0;
}
