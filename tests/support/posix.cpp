#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "kv_test_support.h"

extern char** environ;

namespace kvtest {

std::string MakeScratchDir(const std::string& label) {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/kv-" + label + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void SetEnv(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }
void UnsetEnv(const std::string& name) { unsetenv(name.c_str()); }

int RunProcess(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1000;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1000;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

bool MakeLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}
bool MakeHostLink(const std::string& target, const std::string& link) { return MakeLink(target, link); }
bool UnderWine() { return false; }

std::string LocalPath(const std::string& hostPath) { return hostPath; }
std::string HostShellProgram() { return "/bin/sh"; }

bool SetRawRegistryText(const std::string& key, const std::string& name, const std::string& bytes) {
  const char* machine = getenv("KV_MACHINE");
  if (!machine) return false;
  const std::string file = std::string(machine) + "/system.reg";
  std::string text = FileExists(file) ? ReadFile(file) : "REGEDIT4\r\n";
  text += "\r\n[HKEY_LOCAL_MACHINE\\" + key + "]\r\n\"" + name + "\"=hex(1):";
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text += std::string(i ? "," : "") + kDigits[byte >> 4] + kDigits[byte & 15];
  }
  WriteFile(file, text + "\r\n");
  return true;
}

}  // namespace kvtest
