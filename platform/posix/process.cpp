#include "platform/posix/process.h"

#include <unistd.h>

#include "platform/posix/machine.h"

namespace kv_posix {

namespace {
std::string g_commandLine;
}  // namespace

void SetCommandLine(int argc, char** argv) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string program = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argc ? argv[0] : "");
  g_commandLine.assign(1, '"');
  g_commandLine.append(HostToWindowsPath(program)).append(1, '"');
  // As Windows hands a program its line: an argument with blanks (or none at all) in quotes.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
    g_commandLine.append(1, ' ').append(quote ? "\"" + argument + "\"" : argument);
  }
}

const std::string& CommandLine() { return g_commandLine; }

}  // namespace kv_posix
