// Running another kvtool command from inside one (dist build packs and builds fonts with the
// very commands a release engineer would call), optionally with its standard output silenced.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tools/kvtool/cli.h"

namespace kvtool {

// A command group's rows of the command table (KvTool_ArchiveCommands, ...).
using CommandGroup = std::span<const Command> (*)();

// Runs the command line `kvtool ARGS...` against the group's rows and returns its exit status.
int RunNested(CommandGroup group, std::vector<std::string> args, bool quiet);

}  // namespace kvtool
