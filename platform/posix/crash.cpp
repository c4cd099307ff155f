// POSIX backend of the crash filter: handlers of the fault signals on an alternate stack (so that
// a stack overflow can be recorded too; see signal_stack.h). Each signal is given the code of the
// Windows exception that stands for the same fault. When the filter asks to end the process, the handler does so by
// the signal's default action, so the parent still sees how the process died.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix/registry_store.h"
#include "platform/posix/signal_stack.h"
#include "platform/w_crash.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<W_CrashFilterFunc> g_filter{nullptr};
struct sigaction g_previous[kSignalCount];
bool g_installed = false;

uint32_t ExceptionCode(int signal, const siginfo_t* info) {
  const int code = info ? info->si_code : 0;
  switch (signal) {
    case SIGSEGV:
      return info && kv_posix::IsStackOverflow(info->si_addr) ? W_EXCEPTION_STACK_OVERFLOW
                                                               : W_EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS: return code == BUS_ADRALN ? W_EXCEPTION_DATATYPE_MISALIGNMENT
                                           : W_EXCEPTION_IN_PAGE_ERROR;
    case SIGILL: return code == ILL_PRVOPC || code == ILL_PRVREG ? W_EXCEPTION_PRIV_INSTRUCTION
                                                                 : W_EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return W_EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return W_EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return W_EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return W_EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return W_EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return W_EXCEPTION_FLT_INEXACT_RESULT;
        default: return W_EXCEPTION_FLT_INVALID_OPERATION;
      }
    default: return W_EXCEPTION_FATAL_APP_EXIT;  // SIGABRT: abort()
  }
}

void OnFault(int signal, siginfo_t* info, void*) {
  // The filter writes files and takes a lock; should it hang on state the fault left behind,
  // the alarm's default action still ends the process.
  alarm(10);
  const W_CrashFilterFunc filter = g_filter.load();
  if (filter) {
    // A registry transaction the fault broke off would keep the crash record from the file.
    kv_posix::RegAbandonTransaction();
    const W_CrashInfo crash{ExceptionCode(signal, info)};
    filter(&crash);
  }
  // End by the signal itself: with the default action restored, the pending signal (or, for a
  // fault, the repeated instruction) ends the process once this handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

}  // namespace

void W_SetCrashFilter(W_CrashFilterFunc filter) {
  g_filter.store(filter);
  // The installing thread is the main one; threads of W_ThreadCreate have their own stacks.
  if (filter) kv_posix::EnsureSignalStack();
  if (filter && !g_installed) {
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed = true;
  } else if (!filter && g_installed) {
    for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
  }
}
