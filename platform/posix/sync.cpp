// POSIX backend of events and mutexes. A named mutex is an advisory lock on a file in the
// machine folder: the lock belongs to the process and vanishes with it, as a Windows mutex does.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/machine.h"
#include "platform/w_sync.h"

namespace {

struct NamedMutex {
  int fd;
};

bool SafeName(const char* name) {
  if (!name || !*name) return false;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || (p == name && *p == '.')) return false;
  return true;
}

}  // namespace

W_Handle W_NamedMutexCreate(const char* name, int* alreadyExisted) {
  if (alreadyExisted) *alreadyExisted = 0;
  if (!SafeName(name)) return 0;
  const std::string folder = kv_posix::MachineFolder() + "/locks";
  mkdir(folder.c_str(), 0755);
  const int fd = open((folder + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  // Whoever holds the lock created the mutex first; later processes only learn that it exists.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && alreadyExisted) *alreadyExisted = 1;
  return reinterpret_cast<W_Handle>(new NamedMutex{fd});
}

W_Result W_MutexClose(W_Handle mutex) {
  if (mutex == W_NO_HANDLE) return W_OK;
  if (!mutex) return W_ERR_NOTDONE;
  auto* named = reinterpret_cast<NamedMutex*>(mutex);
  const int rc = close(named->fd);
  delete named;
  return rc == 0 ? W_OK : W_ERR_NOTDONE;
}
