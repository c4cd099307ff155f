// Platform layer: events, mutexes, named mutexes and threads.
// Every event and mutex operation given W_NO_HANDLE does nothing and returns W_OK; that is how
// unlocked lists skip their lock.
#pragma once

#include "platform/w_base.h"

// Time-out that never runs out (the -1 of the callers).
inline constexpr uint32_t W_INFINITE = 0xFFFFFFFFu;

// ---- Events (always manual-reset) ------------------------------------------------------------
// Unnamed, not signalled. The argument is ignored. 0 on failure.
W_Handle W_EventCreate(int ignored);
// state != 0 sets the event, 0 resets it; W_ERR_NOTDONE if that fails.
W_Result W_EventSet(W_Handle event, int state);
// W_OK when signalled, W_ERR_TIMEOUT when the time ran out, W_ERR_NOTDONE otherwise.
W_Result W_EventWait(W_Handle event, uint32_t timeoutMs);
// W_ERR_NOTDONE for 0 or a failed close.
W_Result W_EventClose(W_Handle event);

// ---- Mutexes (owned by a thread; the owner may lock again and unlocks as often) --------------
W_Handle W_MutexCreate(int initiallyOwned);
// As W_EventWait; a mutex whose owner ended without unlocking gives W_ERR_NOTDONE, and the
// caller then owns it (as on Windows).
W_Result W_MutexLock(W_Handle mutex, uint32_t timeoutMs);
// W_ERR_NOTDONE when the calling thread does not own the mutex.
W_Result W_MutexUnlock(W_Handle mutex);
W_Result W_MutexClose(W_Handle mutex);

// A named mutex, not initially owned, shared between processes. *alreadyExisted (if given) is
// set to 1 when another process had created it first. Returns 0 on failure. Closed with
// W_MutexClose.
W_Handle W_NamedMutexCreate(const char* name, int* alreadyExisted);

// ---- Threads ---------------------------------------------------------------------------------
using W_ThreadProc = uint32_t (*)(void* argument);
// Starts a thread with the default stack that runs proc(argument). 0 on failure.
W_Handle W_ThreadCreate(W_ThreadProc proc, void* argument);
// Waits for the thread to end: W_OK, W_ERR_TIMEOUT or W_ERR_NOTDONE.
W_Result W_ThreadWait(W_Handle thread, uint32_t timeoutMs);
// The value the thread's procedure returned; W_ERR_NOTDONE while it runs or for a bad handle.
W_Result W_ThreadExitCode(W_Handle thread, uint32_t* exitCode);
// Closes the handle; a running thread goes on running.
W_Result W_ThreadClose(W_Handle thread);
