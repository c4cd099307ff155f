/*
 * Prints a fixed version string, offered through the command table as a command without options or
 * operands.
 */
#include <cstdio>

#include "tools/kvtool/commands.h"

namespace {

int Version(const kvtool::Args&) {
  std::printf("kvtool 0.1\n");
  return 0;
}

const kvtool::Command kCommands[] = {
    {"version", nullptr, "", "Prints the tool's version.", {}, 0, 0, Version},
};

}  // namespace

std::span<const kvtool::Command> KvTool_VersionCommands() { return kCommands; }
