// Counting the system calls of a piece of code (POSIX hosts): the code runs in a child process
// that the test traces, and only the calls between the child's two marks count, so that what it
// does to get ready and to end stays out. Calls that only map or protect memory (the allocator's
// and the sanitizers') are not counted: they are no cost of what is measured.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace kvtest {

struct SyscallCount {
  bool ok = false;  // the child ran to its end and was traced throughout
  bool traceable = true;  // false where the system lets no process trace another
  long total = 0;
  std::map<std::string, long> byName;
  std::string Describe() const;  // "openat 3, write 2, ..."
};

// Runs `prepare` and then `measured` in a traced child; counts the calls of `measured`.
SyscallCount CountSyscalls(const std::function<void()>& prepare, const std::function<void()>& measured);

}  // namespace kvtest
