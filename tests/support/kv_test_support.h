// Helpers shared by the tests: scratch folders, a clean machine per test, child processes.
#pragma once

#include <string>
#include <vector>

namespace kvtest {

// A new empty folder below the system's temporary folder, as a path of the running platform.
std::string MakeScratchDir(const std::string& label);
// Removes a folder tree made by MakeScratchDir.
void RemoveTree(const std::string& path);
// A path of the running platform as the program sees it: POSIX host paths are on drive Z:.
std::string WindowsPath(std::string path);

void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// Runs a program to its end with the current environment and returns its exit code
// (-1 exits as 255 on Linux hosts, so compare exit codes with ExitCodeOf).
int RunProcess(const std::string& program, const std::vector<std::string>& args);
int ExitCodeOf(int code);
// The same with its standard output written to the file `output` (a path of this platform).
int RunProcessToFile(const std::string& program, const std::vector<std::string>& args, const std::string& output);

// A program started and left running, to be paused, resumed and killed as a crash or a power cut
// would end it: natively by signals (SIGSTOP, SIGCONT, SIGKILL), on Windows by suspending all
// its threads and TerminateProcess (as `taskkill /F` does).
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills it when it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  bool Start(const std::string& program, const std::vector<std::string>& args);
  void Pause();
  void Resume();
  void Kill();
  // Waits for its end; its exit code, or -1000 when it has not ended within `milliseconds`.
  int Wait(int milliseconds);
  // Whether it has ended (without waiting).
  bool Ended();

 private:
  long long process_ = 0;  // the pid, or the process handle
  bool ended_ = false;
  int code_ = -1000;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Makes a symbolic link at `link` to the existing `target` (paths of the running platform; a
// directory link when the target is a directory). false where this platform cannot make a link
// that it then reports as one: Windows without the right to make links, and a link to a file
// under Wine, which shows a host link to a file as the file itself.
bool MakeLink(const std::string& target, const std::string& link);
// The same, also where this platform then shows the link as what it leads to (a host link to a
// file under Wine, which Wine opens, shows and deletes as the file itself).
bool MakeHostLink(const std::string& target, const std::string& link);
// Whether the Windows build runs under Wine. Wine shows a host link to a directory as a Windows
// directory link but cannot remove it.
bool UnderWine();
// Removes a link made by MakeHostLink, itself and not what it leads to (under Wine through the
// host, as Wine cannot). false when it is still there.
bool RemoveLink(const std::string& link);

// Stores `bytes` as they are as a text value (REG_SZ) below HKEY_LOCAL_MACHINE, with or without
// a terminator, as a damaged or hostile registry may hold one: through the system on Windows,
// into the machine's registry file natively (the key must not be there yet). false on failure.
bool SetRawRegistryText(const std::string& key, const std::string& name, const std::string& bytes);

// A host (Unix) path as this test process opens it: as it is natively, on drive Z: under Wine.
std::string LocalPath(const std::string& hostPath);
// The host's shell as this test process starts it.
std::string HostShellProgram();
// Runs a command line of the host's shell (the display's tools: xdotool, import) to its end and
// returns its exit status; -1 when it has not ended within a minute.
int RunHostShell(const std::string& command);

// What a command line of the native shell left: its exit code (-1 when it did not end by
// itself), standard output and standard error.
struct CommandResult {
  int code = -1;
  std::string out, err;
};
// Runs the command line natively with its output gathered in two files of `scratchDir`.
CommandResult RunCaptured(const std::string& command, const std::string& scratchDir);

}  // namespace kvtest
