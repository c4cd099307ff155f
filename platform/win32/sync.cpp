// Win32 backend of events, mutexes, named mutexes and threads.
#include <windows.h>

#include <new>

#include "platform/w_sync.h"

namespace {

HANDLE ToHandle(W_Handle h) { return reinterpret_cast<HANDLE>(h); }
W_Handle FromHandle(HANDLE h) { return reinterpret_cast<W_Handle>(h); }

W_Result WaitResult(DWORD outcome) {
  switch (outcome) {
    case WAIT_OBJECT_0: return W_OK;
    case WAIT_TIMEOUT: return W_ERR_TIMEOUT;
    default: return W_ERR_NOTDONE;  // abandoned mutex, failed wait
  }
}

// Carries the procedure and its argument to the new thread. It lives on the heap because
// W_ThreadCreate may return before the thread has read it.
struct ThreadStart {
  W_ThreadProc proc;
  void* argument;
};

DWORD WINAPI RunThread(LPVOID raw) {
  // Copied and freed before the procedure runs, so nothing is left behind if the procedure ends
  // the thread itself.
  const ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  return start.proc(start.argument);
}

}  // namespace

// A manual-reset event that starts unset: once set it releases every waiter and stays set until
// W_EventSet with state 0. The argument has no effect.
W_Handle W_EventCreate(int) { return FromHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr)); }

W_Result W_EventSet(W_Handle event, int state) {
  // W_NO_HANDLE makes the event and mutex operations succeed without a system call; a wait on it
  // returns at once.
  if (event == W_NO_HANDLE) return W_OK;
  const BOOL ok = state ? SetEvent(ToHandle(event)) : ResetEvent(ToHandle(event));
  return ok ? W_OK : W_ERR_NOTDONE;
}

W_Result W_EventWait(W_Handle event, uint32_t timeoutMs) {
  if (event == W_NO_HANDLE) return W_OK;
  return WaitResult(WaitForSingleObject(ToHandle(event), timeoutMs));
}

W_Result W_EventClose(W_Handle event) {
  if (event == W_NO_HANDLE) return W_OK;
  return (event && CloseHandle(ToHandle(event))) ? W_OK : W_ERR_NOTDONE;
}

W_Handle W_MutexCreate(int initiallyOwned) {
  return FromHandle(CreateMutexA(nullptr, initiallyOwned ? TRUE : FALSE, nullptr));
}

// The owning thread may lock again without blocking, and then owes one W_MutexUnlock for each
// lock.
W_Result W_MutexLock(W_Handle mutex, uint32_t timeoutMs) {
  if (mutex == W_NO_HANDLE) return W_OK;
  return WaitResult(WaitForSingleObject(ToHandle(mutex), timeoutMs));
}

// Fails when the calling thread does not own the mutex.
W_Result W_MutexUnlock(W_Handle mutex) {
  if (mutex == W_NO_HANDLE) return W_OK;
  return ReleaseMutex(ToHandle(mutex)) ? W_OK : W_ERR_NOTDONE;
}

W_Result W_MutexClose(W_Handle mutex) {
  if (mutex == W_NO_HANDLE) return W_OK;
  return (mutex && CloseHandle(ToHandle(mutex))) ? W_OK : W_ERR_NOTDONE;
}

W_Handle W_NamedMutexCreate(const char* name, int* alreadyExisted) {
  // One create call that also reports an existing mutex closes the window between
  // "open" and "create" in which two starting instances could both succeed.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  // Read straight after the create call, before another call can change the error code. An
  // existing mutex yields a valid handle too, which the caller must close.
  const bool existed = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
  if (alreadyExisted) *alreadyExisted = existed ? 1 : 0;
  return FromHandle(mutex);
}

W_Handle W_ThreadCreate(W_ThreadProc proc, void* argument) {
  if (!proc) return 0;
  auto* start = new (std::nothrow) ThreadStart{proc, argument};
  if (!start) return 0;
  HANDLE thread = CreateThread(nullptr, 0, RunThread, start, 0, nullptr);
  // RunThread will not run, so the record is still owned here. Once the thread has started, it
  // must not be touched.
  if (!thread) delete start;
  return FromHandle(thread);
}

W_Result W_ThreadWait(W_Handle thread, uint32_t timeoutMs) {
  if (!thread) return W_ERR_NOTDONE;
  return WaitResult(WaitForSingleObject(ToHandle(thread), timeoutMs));
}

W_Result W_ThreadExitCode(W_Handle thread, uint32_t* exitCode) {
  DWORD code = 0;
  // A running thread reports STILL_ACTIVE (259), so a procedure must not return 259: its thread
  // would look unfinished for good.
  if (!thread || !exitCode || !GetExitCodeThread(ToHandle(thread), &code) || code == STILL_ACTIVE)
    return W_ERR_NOTDONE;
  *exitCode = code;
  return W_OK;
}

// Gives up the handle without stopping the thread.
W_Result W_ThreadClose(W_Handle thread) {
  return (thread && CloseHandle(ToHandle(thread))) ? W_OK : W_ERR_NOTDONE;
}
