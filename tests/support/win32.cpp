#include <windows.h>

#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "kv_test_support.h"

namespace kvtest {
namespace {

// An export of kernel32 or ntdll, or null where this system has none of that name.
template <typename Function>
Function Export(const char* module, const char* name) {
  // Through the generic function type, which every function type may be cast to.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA(module), name)));
}

// The host file behind a Windows path, as Wine names it (the last component need not exist);
// empty when there is none.
std::string HostFileName(const std::string& path) {
  const auto convert = Export<char*(CDECL*)(LPCWSTR)>("kernel32.dll", "wine_get_unix_file_name");
  if (!convert) return {};
  const std::wstring wide(path.begin(), path.end());  // the tests' scratch paths are ASCII
  char* host = convert(wide.c_str());
  if (!host) return {};
  std::string out = host;
  HeapFree(GetProcessHeap(), 0, host);
  return out;
}

// The host links MakeLink made under Wine, which RemoveTree removes through the host.
std::vector<std::string> g_HostLinks;

bool ShownAsLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Wine's CreateSymbolicLink makes nothing and reports success: a host link is what stands for
// one under Wine. Wine shows it as a link only when it leads to a directory; `shownAsLink` keeps
// only such a one.
bool MakeLinkThroughHost(const std::string& target, const std::string& link, bool shownAsLink) {
  const std::string hostTarget = HostFileName(target), hostLink = HostFileName(link);
  if (hostTarget.empty() || hostLink.empty() || RunHostShell("ln -s '" + hostTarget + "' '" + hostLink + "'") != 0)
    return false;
  if (!shownAsLink || ShownAsLink(link)) {
    g_HostLinks.push_back(hostLink);
    return true;
  }
  RunHostShell("rm -f '" + hostLink + "'");  // Wine's DeleteFile would delete the target instead
  return false;
}

}  // namespace

bool UnderWine() { return Export<const char*(CDECL*)()>("ntdll.dll", "wine_get_version") != nullptr; }

bool MakeLink(const std::string& target, const std::string& link) {
  const DWORD targetAttributes = GetFileAttributesA(target.c_str());
  if (targetAttributes == INVALID_FILE_ATTRIBUTES) return false;
  if (UnderWine()) return MakeLinkThroughHost(target, link, true);
  // Flag 1 makes a directory link; 2 lets a machine in developer mode make links without the
  // right to.
  const auto create = Export<BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD)>("kernel32.dll", "CreateSymbolicLinkA");
  const DWORD flags = ((targetAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0) | 2;
  return create && create(link.c_str(), target.c_str(), flags) && ShownAsLink(link);
}

bool MakeHostLink(const std::string& target, const std::string& link) {
  if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  return UnderWine() ? MakeLinkThroughHost(target, link, false) : MakeLink(target, link);
}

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
  // Wine can neither remove a host link to a directory nor walk a tree that holds one without
  // going through it: the host removes the links below the folder first.
  if (!g_HostLinks.empty()) {
    const std::string below = HostFileName(path) + "/";
    std::string command = "rm -f";
    for (auto it = g_HostLinks.begin(); it != g_HostLinks.end();) {
      if (below.size() > 1 && it->compare(0, below.size(), below) == 0) {
        command += " '" + *it + "'";
        it = g_HostLinks.erase(it);
      } else {
        ++it;
      }
    }
    if (command != "rm -f") RunHostShell(command);
  }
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

namespace {

std::string CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::string line = "\"" + program + "\"";
  for (const auto& a : args) {
    const bool quote = a.find(' ') != std::string::npos && a.find('"') == std::string::npos;
    line += quote ? " \"" + a + "\"" : " " + a;
  }
  return line;
}

std::string Backslashed(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace

int RunProcess(const std::string& programPath, const std::vector<std::string>& args) {
  const std::string program = Backslashed(programPath);
  // As a shell hands them over: an argument with blanks stays one, in quotes (unless it brings its
  // own quotes).
  std::string line = CommandLine(program, args);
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


int RunProcessToFile(const std::string& programPath, const std::vector<std::string>& args, const std::string& output) {
  const std::string program = Backslashed(programPath);
  std::string line = CommandLine(program, args);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return -1000;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  const BOOL made = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
  CloseHandle(out);
  if (!made) return -1000;
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return static_cast<int>(code);
}

ChildProcess::~ChildProcess() {
  if (!process_) return;
  if (!Ended()) {
    Kill();
    Wait(60000);
  }
  CloseHandle(reinterpret_cast<HANDLE>(process_));
}

bool ChildProcess::Start(const std::string& programPath, const std::vector<std::string>& args) {
  const std::string program = Backslashed(programPath);
  std::string line = CommandLine(program, args);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  CloseHandle(info.hThread);
  process_ = reinterpret_cast<long long>(info.hProcess);
  return true;
}

// Every thread of the process at once, as a debugger stops it.
void ChildProcess::Pause() {
  if (const auto suspend = Export<LONG(NTAPI*)(HANDLE)>("ntdll.dll", "NtSuspendProcess"))
    suspend(reinterpret_cast<HANDLE>(process_));
}
void ChildProcess::Resume() {
  if (const auto resume = Export<LONG(NTAPI*)(HANDLE)>("ntdll.dll", "NtResumeProcess"))
    resume(reinterpret_cast<HANDLE>(process_));
}
void ChildProcess::Kill() { TerminateProcess(reinterpret_cast<HANDLE>(process_), 1); }

bool ChildProcess::Ended() {
  if (ended_ || !process_) return true;
  if (WaitForSingleObject(reinterpret_cast<HANDLE>(process_), 0) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(reinterpret_cast<HANDLE>(process_), &code);
    ended_ = true;
    code_ = static_cast<int>(code);
  }
  return ended_;
}

int ChildProcess::Wait(int milliseconds) {
  if (!process_) return -1000;
  WaitForSingleObject(reinterpret_cast<HANDLE>(process_), DWORD(milliseconds));
  return Ended() ? code_ : -1000;
}

std::string LocalPath(const std::string& hostPath) { return WindowsPath(hostPath); }

bool RemoveLink(const std::string& link) {
  // Wine would work on what the link leads to.
  if (!UnderWine()) return RemoveDirectoryA(link.c_str()) || DeleteFileA(link.c_str());
  const std::string host = HostFileName(link);
  return !host.empty() && RunHostShell("rm -f '" + host + "'") == 0;
}
std::string HostShellProgram() { return "Z:\\bin\\sh"; }

bool SetRawRegistryText(const std::string& key, const std::string& name, const std::string& bytes) {
  HKEY handle = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LONG set = RegSetValueExA(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                                  static_cast<DWORD>(bytes.size()));
  RegCloseKey(handle);
  return set == ERROR_SUCCESS;
}

}  // namespace kvtest
