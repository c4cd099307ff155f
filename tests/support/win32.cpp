#include <windows.h>

#include <stdlib.h>

#include <filesystem>

#include "kv_test_support.h"

namespace kvtest {

std::string MakeScratchDir(const std::string& label) {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::string path = std::string(base) + "kv-" + label + "-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount() + attempt);
    if (CreateDirectoryA(path.c_str(), nullptr)) return path;
  }
  return {};
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// Both the C runtime's copy (read by getenv in this process) and the system's (inherited by
// children) are changed.
void SetEnv(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
  SetEnvironmentVariableA(name.c_str(), value.c_str());
}
void UnsetEnv(const std::string& name) {
  _putenv_s(name.c_str(), "");
  SetEnvironmentVariableA(name.c_str(), nullptr);
}

int RunProcess(const std::string& programPath, const std::vector<std::string>& args) {
  std::string program = programPath;
  for (char& c : program)
    if (c == '/') c = '\\';
  std::string line = "\"" + program + "\"";
  // As a shell hands them over: an argument with blanks stays one, in quotes (unless it brings its
  // own quotes).
  for (const auto& a : args) {
    const bool quote = a.find(' ') != std::string::npos && a.find('"') == std::string::npos;
    line += quote ? " \"" + a + "\"" : " " + a;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info))
    return -1000;
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return static_cast<int>(code);
}

std::string LocalPath(const std::string& hostPath) { return WindowsPath(hostPath); }
std::string HostShellProgram() { return "Z:\\bin\\sh"; }

}  // namespace kvtest
