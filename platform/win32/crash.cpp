// Win32 backend of the crash filter: the unhandled-exception filter.
#include <windows.h>

#include "platform/w_crash.h"

namespace {

// Null while no crash filter is set.
W_CrashFilterFunc g_filter = nullptr;

LONG WINAPI Filter(EXCEPTION_POINTERS* pointers) {
  // Read into a local so the null test and the call below use the same pointer.
  const W_CrashFilterFunc filter = g_filter;
  if (!filter) return EXCEPTION_CONTINUE_SEARCH;
  const W_CrashInfo info{pointers && pointers->ExceptionRecord
                             ? static_cast<uint32_t>(pointers->ExceptionRecord->ExceptionCode)
                             : 0};
  return filter(&info) ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void W_SetCrashFilter(W_CrashFilterFunc filter) {
  // Stored before the hook goes in, so Filter finds it from its first call.
  g_filter = filter;
  SetUnhandledExceptionFilter(filter ? Filter : nullptr);
}
