/*
 * Counts the system calls of a function by running it in a forked child that the parent moves from
 * one ptrace stop to the next. The child stops itself before `prepare`, so that the parent can set
 * its options first. Each mark then raises a counter, and calls are counted only while it is one.
 * The result is ok only when the child exits with 0 after exactly two marks.
 */
#include "syscall_count.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

namespace kvtest {
namespace {

// A call no kernel knows (it fails with ENOSYS): the child's marks around what is measured.
constexpr long kMark = 0x4B56;
// The child's exit code when this system lets no process be traced (a sandbox's rule).
constexpr int kUntraceable = 77;

const std::set<long>& MemoryCalls() {
  static const std::set<long> calls = {SYS_mmap, SYS_munmap, SYS_mprotect, SYS_brk, SYS_madvise, SYS_mremap};
  return calls;
}

// Call numbers differ between architectures, so the SYS_ constants are matched. A call missing
// here is still counted, under its number, such as "call 999".
std::string NameOf(long call) {
  switch (call) {
    case SYS_openat: return "openat";
    case SYS_close: return "close";
    case SYS_read: return "read";
    case SYS_write: return "write";
    case SYS_pread64: return "pread64";
    case SYS_pwrite64: return "pwrite64";
    case SYS_newfstatat: return "newfstatat";
    case SYS_fstat: return "fstat";
    case SYS_statx: return "statx";
    case SYS_fcntl: return "fcntl";
    case SYS_flock: return "flock";
    case SYS_mkdirat: return "mkdirat";
    case SYS_unlinkat: return "unlinkat";
    case SYS_rename: return "rename";
    case SYS_renameat: return "renameat";
    case SYS_renameat2: return "renameat2";
    case SYS_fsync: return "fsync";
    case SYS_getdents64: return "getdents64";
    case SYS_ftruncate: return "ftruncate";
    case SYS_futex: return "futex";
    case SYS_lseek: return "lseek";
    default: return "call " + std::to_string(call);
  }
}

}  // namespace

std::string SyscallCount::Describe() const {
  std::string text;
  // The map is sorted, so the text lists the names alphabetically and not in the order of the
  // calls.
  for (const auto& [name, count] : byName) text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
  return text;
}

SyscallCount CountSyscalls(const std::function<void()>& prepare, const std::function<void()>& measured) {
  SyscallCount result;
  // The child works on a copy of the memory: variables that `prepare` or `measured` change stay
  // unchanged in the test.
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kUntraceable);
    raise(SIGSTOP);
    prepare();
    syscall(kMark);
    measured();
    syscall(kMark);
    // _exit skips the exit handlers and stream buffers inherited from the test process.
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return result;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kUntraceable) {
    result.traceable = false;
    return result;
  }
  if (!WIFSTOPPED(status)) return result;
  // The first option sets bit 0x80 in the signal of a system call stop, which tells it from a real
  // SIGTRAP; the second kills the child if the tracer ends.
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int marks = 0, deliver = 0;
  for (;;) {
    // `deliver` is 0 at first, so the child's opening SIGSTOP is dropped and does not stop it
    // again.
    if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(long(deliver))) != 0) break;
    deliver = 0;
    if (waitpid(child, &status, 0) != child) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && marks == 2;
      return result;
    }
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);  // a signal of the child's own: it gets it
      continue;
    }
    __ptrace_syscall_info info{};
    // Every ordinary call stops twice, at entry and at exit; taking entries alone counts it once.
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info) <= 0 ||
        info.op != PTRACE_SYSCALL_INFO_ENTRY)
      continue;
    const long call = long(info.entry.nr);
    if (call == kMark) {
      ++marks;
    } else if (marks == 1 && !MemoryCalls().count(call)) {
      ++result.total;
      ++result.byName[NameOf(call)];
    }
  }
  // Reached only when tracing broke off: the child is killed and reaped so that it does not stay
  // behind, and ok remains false.
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return result;
}

}  // namespace kvtest
