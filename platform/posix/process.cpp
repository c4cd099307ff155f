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
  for (int i = 1; i < argc; ++i) g_commandLine.append(1, ' ').append(argv[i]);
}

const std::string& CommandLine() { return g_commandLine; }

}  // namespace kv_posix
