#include "platform/posix/signal_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace kv_posix {

namespace {

// The calling thread's signal stack (one of ours) and the lowest address of its own stack.
thread_local SignalStack* t_signalStack = nullptr;
thread_local uintptr_t t_stackLimit = 0;

// A fault this close to the stack's limit, on either side, is taken for an overflow: a frame
// larger than the guard area may jump past the limit by that much.
constexpr uintptr_t kOverflowSlack = 64 * 1024;

uintptr_t OwnStackLimit() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* low = nullptr;
  size_t size = 0;
  const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
  pthread_attr_destroy(&attr);
  return known ? reinterpret_cast<uintptr_t>(low) : 0;
}

}  // namespace

SignalStack::SignalStack() {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  mappingSize_ = SIGNAL_STACK_SIZE + page;
  void* mapping = mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return;
  mapping_ = mapping;
  // Stacks grow down: the guard page is the lowest one.
  if (mprotect(mapping_, page, PROT_NONE) != 0) return;
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(mapping_) + page;
  stack.ss_size = SIGNAL_STACK_SIZE;
  installed_ = sigaltstack(&stack, &previous_) == 0;
  if (!installed_) return;
  t_signalStack = this;
  t_stackLimit = OwnStackLimit();
}

SignalStack::~SignalStack() {
  if (installed_) {
    // Not while the handler runs on it: then the kernel refuses, and the mapping must stay.
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_ONSTACK)) return;
    if (previous_.ss_flags & SS_DISABLE) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    } else {
      sigaltstack(&previous_, nullptr);
    }
    if (t_signalStack == this) t_signalStack = nullptr;
  }
  if (mapping_) munmap(mapping_, mappingSize_);
}

void EnsureSignalStack() {
  if (t_signalStack) return;
  // The thread keeps it until the process ends.
  auto* stack = new SignalStack;
  if (!stack->Installed()) delete stack;
}

bool IsStackOverflow(const void* faultAddress) {
  const auto address = reinterpret_cast<uintptr_t>(faultAddress);
  return t_stackLimit != 0 && address + kOverflowSlack >= t_stackLimit &&
         address < t_stackLimit + kOverflowSlack;
}

}  // namespace kv_posix
