// The stacks the crash handler runs on. A fault handler on the faulting thread's own stack
// cannot record a stack overflow, so every thread the platform layer knows gets an alternate
// signal stack: large enough for the whole crash record (the registry transaction included),
// with an inaccessible guard page below it, so that a handler that still ran out of room faults
// at once instead of writing over other memory.
#pragma once

#include <signal.h>

#include <cstddef>

namespace kv_posix {

inline constexpr size_t SIGNAL_STACK_SIZE = 256 * 1024;

// Maps a signal stack and installs it on the calling thread; the destructor puts back the
// thread's previous one and unmaps it. Also remembers where the thread's own stack ends, so a
// fault there can be told apart as a stack overflow.
class SignalStack {
 public:
  SignalStack();
  ~SignalStack();
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;
  bool Installed() const { return installed_; }

 private:
  void* mapping_ = nullptr;
  size_t mappingSize_ = 0;
  bool installed_ = false;
  stack_t previous_{};
};

// Gives the calling thread a signal stack for the rest of its life unless it has one already.
void EnsureSignalStack();
// Whether a fault at this address lies at the limit of the calling thread's stack.
bool IsStackOverflow(const void* faultAddress);

}  // namespace kv_posix
