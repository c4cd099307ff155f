// POSIX backend of program start and shell open. A Windows program of the machine runs through
// Wine, in the machine's own Wine prefix, when Wine is installed; a document or web address goes to the desktop's opener (xdg-open).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/handle.h"
#include "platform/posix/machine.h"
#include "platform/w_shell.h"

extern char** environ;

namespace {

using kv_posix::HandleKind;
using kv_posix::HandleObject;

struct ProcessObject : HandleObject {
  static constexpr HandleKind kKind = HandleKind::Process;
  explicit ProcessObject(pid_t p) : HandleObject(kKind), pid(p) {}
  // A program that still runs is not waited for here: a detached reaper collects it when it ends,
  // so it neither blocks the caller nor stays behind as a zombie.
  ~ProcessObject() override {
    if (!ended) std::thread([p = pid] { waitpid(p, nullptr, 0); }).detach();
  }
  const pid_t pid;
  bool ended = false;
};

bool IsExecutable(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindInPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "";
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string folder = list.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (IsExecutable(candidate)) return candidate;
  }
  return {};
}

// Wine's loader: the one WINELOADER names (Wine's own variable), else wine or wine64 on the PATH,
// else where Debian keeps wine64. Empty when Wine is not installed.
std::string WineLoader() {
  if (const char* loader = std::getenv("WINELOADER"); loader && *loader)
    return IsExecutable(loader) ? loader : std::string();
  for (const char* name : {"wine", "wine64"})
    if (std::string found = FindInPath(name); !found.empty()) return found;
  return IsExecutable("/usr/lib/wine/wine64") ? "/usr/lib/wine/wine64" : std::string();
}

// The first bytes of the file (up to 128), empty when it cannot be read.
std::string FileStart(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char bytes[128];
  const ssize_t got = read(fd, bytes, sizeof bytes);
  close(fd);
  return got > 0 ? std::string(bytes, static_cast<size_t>(got)) : std::string();
}

// The Wine prefix of the machine: a folder inside the machine folder whose drive C: is the
// machine's own, so that a program run through Wine sees the C: the installer wrote to, and the
// user's own prefix (~/.wine by default) is never made or touched. Wine fills it on first use;
// its drives are set here first, since Wine links C: to a drive_c of its own only when it makes
// the drives itself.
std::string MachineWinePrefix() {
  const std::string prefix = kv_posix::MachineFolder() + "/wine";
  const std::string devices = prefix + "/dosdevices";
  struct stat st;
  if (lstat(devices.c_str(), &st) != 0) {
    kv_posix::MakeDirectories(devices);
    symlink("../../drive_c", (devices + "/c:").c_str());
    symlink("/", (devices + "/z:").c_str());
  }
  return prefix;
}

// How a file of the machine is run: a Windows program through Wine in the machine's prefix, a
// script without the executable bit (copies out of the archives have none) through the
// interpreter its first line names, anything else as it is. *environment gets what the program
// runs with.
bool CommandFor(const std::string& host, std::vector<std::string>* argv, std::vector<std::string>* environment) {
  const std::string start = FileStart(host);
  if (start.compare(0, 2, "MZ") == 0) {
    const std::string wine = WineLoader();
    if (wine.empty()) return false;
    *argv = {wine, host};
    for (char** entry = environ; *entry; ++entry)
      if (std::strncmp(*entry, "WINEPREFIX=", 11) != 0) environment->push_back(*entry);
    environment->push_back("WINEPREFIX=" + MachineWinePrefix());
    return true;
  }
  if (start.compare(0, 2, "#!") == 0 && !IsExecutable(host)) {
    const std::string line = start.substr(2, start.find('\n') == std::string::npos ? std::string::npos : start.find('\n') - 2);
    const size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos) return false;
    const size_t end = line.find_first_of(" \t", begin);
    argv->assign({line.substr(begin, end - begin)});
    if (end != std::string::npos) {
      const size_t argBegin = line.find_first_not_of(" \t\r", end);
      const size_t argEnd = line.find_last_not_of(" \t\r");
      if (argBegin != std::string::npos) argv->push_back(line.substr(argBegin, argEnd - argBegin + 1));
    }
    argv->push_back(host);
    return true;
  }
  *argv = {host};
  return true;
}

// Starts argv[0] (a host path) in the host directory (none: the current one), with the
// environment given (none: this process's). 0 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::string& directory,
            const std::vector<std::string>& environment = {}) {
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  bool ready = directory.empty() || posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()) == 0;
  pid_t pid = 0;
  if (ready && posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.empty() ? environ : envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A name the opener takes as it is rather than as a file of the machine.
bool IsAddress(const std::string& target) {
  const size_t colon = target.find(':');
  if (colon != std::string::npos && target.compare(colon, 3, "://") == 0) return true;
  return target.compare(0, 7, "mailto:") == 0;
}

}  // namespace

W_Handle W_ProgramStart(const char* program, const char* currentDirectory) {
  std::string host, directory;
  if (!program || !kv_posix::HostPath(program, &host)) return 0;
  if (currentDirectory && *currentDirectory) {
    struct stat st;
    if (!kv_posix::HostPath(currentDirectory, &directory) || stat(directory.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
      return 0;
  }
  std::vector<std::string> argv, environment;
  if (!CommandFor(host, &argv, &environment)) return 0;
  const pid_t pid = Spawn(argv, directory, environment);
  return pid ? kv_posix::AddHandle(std::make_shared<ProcessObject>(pid)) : 0;
}

// There is no elevation here: the player's program starts as any other.
W_Handle W_ProgramStartAsDesktopUser(const char* program, const char* currentDirectory) {
  return W_ProgramStart(program, currentDirectory);
}

W_Result W_ProgramWait(W_Handle process, uint32_t milliseconds) {
  const auto object = kv_posix::Find<ProcessObject>(process);
  if (!object) return W_ERR_GENERAL;
  if (object->ended) return W_OK;
  const uint32_t start = W_GetTicks();
  for (;;) {
    const pid_t done = waitpid(object->pid, nullptr, WNOHANG);
    if (done == object->pid) {
      object->ended = true;
      return W_OK;
    }
    if (done < 0) return W_ERR_GENERAL;
    const uint32_t waited = W_GetTicks() - start;
    if (waited >= milliseconds) return W_ERR_TIMEOUT;
    const uint32_t pause = milliseconds - waited < 5 ? milliseconds - waited : 5;
    const timespec step{0, static_cast<long>(pause) * 1000000L};
    nanosleep(&step, nullptr);
  }
}

void W_ProgramClose(W_Handle process) { kv_posix::RemoveHandle(process, HandleKind::Process); }

W_Result W_ShellOpen(const char* target, int) {
  if (!target || !*target) return W_ERR_PARAM;
  const std::string opener = FindInPath("xdg-open");
  if (opener.empty()) return W_ERR_GENERAL;
  std::string name = target;
  if (!IsAddress(name)) {
    struct stat st;
    if (!kv_posix::HostPath(target, &name) || stat(name.c_str(), &st) != 0) return W_ERR_GENERAL;
  }
  const pid_t pid = Spawn({opener, name}, {});
  if (!pid) return W_ERR_GENERAL;
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return W_OK;
}
