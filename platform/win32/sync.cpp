// Win32 backend of events and mutexes.
#include <windows.h>

#include "platform/w_sync.h"

namespace {
HANDLE ToHandle(W_Handle h) { return reinterpret_cast<HANDLE>(h); }
}  // namespace

W_Handle W_NamedMutexCreate(const char* name, int* alreadyExisted) {
  // One create call that also reports an existing mutex closes the window between
  // "open" and "create" in which two starting instances could both succeed.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  const bool existed = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
  if (alreadyExisted) *alreadyExisted = existed ? 1 : 0;
  return reinterpret_cast<W_Handle>(mutex);
}

W_Result W_MutexClose(W_Handle mutex) {
  if (mutex == W_NO_HANDLE) return W_OK;
  return (mutex && CloseHandle(ToHandle(mutex))) ? W_OK : W_ERR_NOTDONE;
}
