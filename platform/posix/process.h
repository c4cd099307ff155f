// What the POSIX entry point tells the backend about the process.
#pragma once

#include <string>

namespace kv_posix {

// Builds the Windows-style command line from argv: the executable as a quoted "Z:\..." path
// (taken from /proc/self/exe), then the arguments separated by blanks, each quoted when it holds
// blanks itself.
void SetCommandLine(int argc, char** argv);
const std::string& CommandLine();

}  // namespace kv_posix
