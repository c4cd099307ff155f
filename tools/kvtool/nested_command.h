// Running another kvtool command from inside one (dist build packs and builds fonts with the
// very commands a release engineer would call), optionally with its standard output silenced.
#pragma once

#include <string>
#include <vector>

namespace kvtool {

using Command = int (*)(int argc, char** argv);

// Calls the command group with args (args[0] is the group's name) and returns its exit status.
int RunNested(Command command, std::vector<std::string> args, bool quiet);

}  // namespace kvtool
