#include "platform/posix/machine.h"

#include <sys/stat.h>

#include <cstdlib>

namespace kv_posix {

namespace {
void MakeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) break;
  }
}
}  // namespace

std::string MachineFolder() {
  // Read anew on every call: tests give each case a machine of its own within one process.
  std::string path;
  if (const char* env = std::getenv("KV_MACHINE"); env && *env) {
    path = env;
  } else {
    const char* home = std::getenv("HOME");
    path = std::string(home && *home ? home : "/tmp") + "/.local/share/korvanta-setup/machine";
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  MakeDirectories(path + "/drive_c");
  return path;
}

std::string HostToWindowsPath(const std::string& hostPath) {
  std::string result = "Z:";
  for (char c : hostPath) result += c == '/' ? '\\' : c;
  if (result == "Z:") result += '\\';
  return result;
}

}  // namespace kv_posix
