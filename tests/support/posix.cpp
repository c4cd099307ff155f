/*
 * Implements the test helpers on POSIX hosts with spawned processes, signals and plain file calls.
 * Programs start with the test's current environment, so a change by SetEnv must come before the
 * start to reach them. What waitpid reports is turned into one int by StatusCode. A ChildProcess
 * keeps its pid from Start on and is reaped in Ended, which both Wait and the destructor go
 * through.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>

#include "kv_test_support.h"

extern char** environ;

namespace kvtest {

std::string MakeScratchDir(const std::string& label) {
  // mkdtemp overwrites the six X in place, so the pattern must be writable and is itself the
  // result; a failure gives an empty string.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/kv-" + label + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

void RemoveTree(const std::string& path) {
  // With an error_code remove_all does not throw for a failed removal, and it deletes symbolic
  // links themselves, not what they lead to.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void SetEnv(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }
void UnsetEnv(const std::string& name) { unsetenv(name.c_str()); }

namespace {

// The array points into the caller's strings, so `program` and `args` must outlive it. The closing
// null ends the list for posix_spawn.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// As shells report it: a child ended by SIGKILL (9) gives 137, an ordinary exit its own code from
// 0 to 255.
int StatusCode(int status) { return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status); }

}  // namespace

int RunProcess(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv = Argv(program, args);
  pid_t pid;
  // posix_spawn searches no PATH, so `program` must be a path. -1000 cannot be mistaken for a
  // result of StatusCode.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1000;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1000;
  return StatusCode(status);
}

int RunProcessToFile(const std::string& program, const std::vector<std::string>& args, const std::string& output) {
  std::vector<char*> argv = Argv(program, args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is opened in the child only, so this process keeps its own output; standard error
  // stays shared.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1000;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1000;
  return StatusCode(status);
}

ChildProcess::~ChildProcess() {
  if (process_ && !Ended()) {
    Kill();
    Wait(60000);
  }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv = Argv(program, args);
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  process_ = pid;
  return true;
}

void ChildProcess::Pause() { kill(pid_t(process_), SIGSTOP); }
void ChildProcess::Resume() { kill(pid_t(process_), SIGCONT); }
void ChildProcess::Kill() { kill(pid_t(process_), SIGKILL); }

bool ChildProcess::Ended() {
  if (ended_ || !process_) return true;
  int status = 0;
  // A pid can be reaped only once, so the status is kept in the members and later calls answer
  // from them.
  if (waitpid(pid_t(process_), &status, WNOHANG) == pid_t(process_)) {
    ended_ = true;
    code_ = StatusCode(status);
  }
  return ended_;
}

int ChildProcess::Wait(int milliseconds) {
  // Ended is asked before the time is, so Wait(0) still collects a child that is already over, and
  // the last sleep is followed by one more look. Only the sleeps are counted: Wait(12) sleeps
  // three times, at 0, 5 and 10.
  for (int waited = 0; !Ended() && waited < milliseconds; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return ended_ ? code_ : -1000;
}

bool MakeLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}
bool MakeHostLink(const std::string& target, const std::string& link) { return MakeLink(target, link); }
bool UnderWine() { return false; }
bool RemoveLink(const std::string& link) { return unlink(link.c_str()) == 0; }

std::string LocalPath(const std::string& hostPath) { return hostPath; }
std::string HostShellProgram() { return "/bin/sh"; }

CommandResult RunCaptured(const std::string& command, const std::string& scratchDir) {
  const std::string out = scratchDir + "/command.out", err = scratchDir + "/command.err";
  const int status = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

bool SetRawRegistryText(const std::string& key, const std::string& name, const std::string& bytes) {
  const char* machine = getenv("KV_MACHINE");
  if (!machine) return false;
  const std::string file = std::string(machine) + "/system.reg";
  // The header is written only for a new file; otherwise the key is appended to what is there.
  std::string text = FileExists(file) ? ReadFile(file) : "REGEDIT4\r\n";
  text += "\r\n[HKEY_LOCAL_MACHINE\\" + key + "]\r\n\"" + name + "\"=hex(1):";
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Unsigned, since a negative char would index outside the digits: 0xE9 becomes "e9", and the
    // bytes 41 00 become "41,00", so a terminator appears only when the caller passed one.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text += std::string(i ? "," : "") + kDigits[byte >> 4] + kDigits[byte & 15];
  }
  WriteFile(file, text + "\r\n");
  return true;
}

}  // namespace kvtest
