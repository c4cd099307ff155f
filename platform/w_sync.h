// Platform layer: events, mutexes and named mutexes. W_NO_HANDLE makes every operation a no-op.
#pragma once

#include "platform/w_base.h"

// A named mutex, not initially owned, shared between processes. *alreadyExisted (if given) is
// set to 1 when another process had created it first. Returns 0 on failure.
W_Handle W_NamedMutexCreate(const char* name, int* alreadyExisted);
W_Result W_MutexClose(W_Handle mutex);
