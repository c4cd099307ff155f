#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "kv_test_support.h"

namespace kvtest {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

std::string WindowsPath(std::string path) {
  if (path.empty() || path[0] != '/') return path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

int ExitCodeOf(int code) { return code & 0xFF; }

// The command goes through a script file that leaves its status in a second file, which is
// waited for: under Wine the start of a Unix program returns before the program ends, its
// command line loses its quotes and the search path is the Windows one.
int RunHostShell(const std::string& command) {
  static const std::string tag = std::to_string(std::random_device{}());
  static int calls = 0;
  const std::string base = "/tmp/kv-host-shell-" + tag + "-" + std::to_string(++calls);
  const std::string script = base + ".sh", status = base + ".status";
  WriteFile(LocalPath(script), "PATH=/usr/bin:/bin\n(\n" + command + "\n)\necho $? > " + status +
                                   ".part && mv " + status + ".part " + status + "\n");
  int result = -1;
  if (RunProcess(HostShellProgram(), {script}) != -1000) {
    for (int waited = 0; waited < 60000; waited += 10) {
      if (FileExists(LocalPath(status))) {
        result = std::atoi(ReadFile(LocalPath(status)).c_str());
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::remove(LocalPath(script).c_str());
  std::remove(LocalPath(status).c_str());
  return result;
}

}  // namespace kvtest
