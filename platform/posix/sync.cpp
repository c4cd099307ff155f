// POSIX backend of events, mutexes, named mutexes and threads, with the Win32 semantics the
// logic relies on: manual-reset events, recursive thread-owned mutexes that report an owner's
// death as abandonment, time-outs in milliseconds. A named mutex is an advisory lock on a file in
// the machine folder: the lock belongs to the process and vanishes with it, as a Windows mutex does.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/handle.h"
#include "platform/posix/machine.h"
#include "platform/posix/signal_stack.h"
#include "platform/w_sync.h"

namespace kv_posix {
namespace {

using Clock = std::chrono::steady_clock;

// Waits on cv until ready() holds or the time-out runs out. Returns ready().
template <typename Ready>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t timeoutMs,
             Ready ready) {
  if (timeoutMs == W_INFINITE) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_until(lock, Clock::now() + std::chrono::milliseconds(timeoutMs), ready);
}

struct EventObject : HandleObject {
  static constexpr HandleKind kKind = HandleKind::Event;
  EventObject() : HandleObject(kKind) {}
  std::mutex lock;
  std::condition_variable changed;
  bool signalled = false;
};

struct MutexObject : HandleObject {
  static constexpr HandleKind kKind = HandleKind::Mutex;
  MutexObject() : HandleObject(kKind) {}
  std::mutex lock;
  std::condition_variable released;
  std::thread::id owner;
  uint32_t depth = 0;
  bool abandoned = false;
};

// The mutexes the current thread owns. When the thread ends still owning some, they become
// abandoned: the next thread to lock one gets it together with W_ERR_NOTDONE.
struct OwnedMutexes {
  std::vector<std::weak_ptr<MutexObject>> held;
  ~OwnedMutexes() {
    const auto self = std::this_thread::get_id();
    for (auto& weak : held) {
      const auto mutex = weak.lock();
      if (!mutex) continue;
      std::lock_guard guard(mutex->lock);
      if (mutex->owner != self) continue;
      mutex->owner = {};
      mutex->depth = 0;
      mutex->abandoned = true;
      mutex->released.notify_one();
    }
  }
};
thread_local OwnedMutexes t_owned;

void Forget(const std::shared_ptr<MutexObject>& mutex) {
  auto& held = t_owned.held;
  held.erase(std::remove_if(held.begin(), held.end(),
                            [&](const auto& w) { return w.expired() || w.lock() == mutex; }),
             held.end());
}

struct NamedMutexObject : HandleObject {
  static constexpr HandleKind kKind = HandleKind::NamedMutex;
  explicit NamedMutexObject(int f) : HandleObject(kKind), fd(f) {}
  ~NamedMutexObject() override { close(fd); }
  const int fd;
};

struct ThreadObject : HandleObject {
  static constexpr HandleKind kKind = HandleKind::Thread;
  ThreadObject() : HandleObject(kKind) {}
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  uint32_t exitCode = 0;
};

struct ThreadStart {
  W_ThreadProc proc;
  void* argument;
  std::shared_ptr<ThreadObject> thread;
};

// Signals a thread's end from its thread-exit hooks. It is made before the thread's procedure
// runs, so it is destroyed after every thread_local the procedure made (the owned-mutex list
// among them): waiters see the thread as ended only once its mutexes are abandoned, as on Windows.
struct EndSignal {
  std::shared_ptr<ThreadObject> thread;
  ~EndSignal() {
    if (!thread) return;
    std::lock_guard guard(thread->lock);
    thread->done = true;
    thread->ended.notify_all();
  }
};
thread_local EndSignal t_endSignal;

void* RunThread(void* raw) {
  // A fault on this thread, a stack overflow too, reaches the crash filter on this stack.
  const SignalStack signalStack;
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  t_endSignal.thread = start->thread;
  const uint32_t code = start->proc(start->argument);
  std::lock_guard guard(start->thread->lock);
  start->thread->exitCode = code;
  return nullptr;
}

bool SafeMutexName(const char* name) {
  if (!name || !*name) return false;
  size_t length = 0;
  for (const char* p = name; *p; ++p, ++length)
    if (*p == '/' || *p == '\\' || (p == name && *p == '.')) return false;
  return length < 256;
}

}  // namespace
}  // namespace kv_posix

using namespace kv_posix;

// ---- Events ----------------------------------------------------------------------------------

W_Handle W_EventCreate(int) { return AddHandle(std::make_shared<EventObject>()); }

W_Result W_EventSet(W_Handle event, int state) {
  if (event == W_NO_HANDLE) return W_OK;
  const auto e = Find<EventObject>(event);
  if (!e) return W_ERR_NOTDONE;
  std::lock_guard guard(e->lock);
  e->signalled = state != 0;
  if (e->signalled) e->changed.notify_all();
  return W_OK;
}

W_Result W_EventWait(W_Handle event, uint32_t timeoutMs) {
  if (event == W_NO_HANDLE) return W_OK;
  const auto e = Find<EventObject>(event);
  if (!e) return W_ERR_NOTDONE;
  std::unique_lock lock(e->lock);
  return WaitFor(e->changed, lock, timeoutMs, [&] { return e->signalled; }) ? W_OK : W_ERR_TIMEOUT;
}

W_Result W_EventClose(W_Handle event) {
  if (event == W_NO_HANDLE) return W_OK;
  return RemoveHandle(event, HandleKind::Event) ? W_OK : W_ERR_NOTDONE;
}

// ---- Mutexes ---------------------------------------------------------------------------------

W_Handle W_MutexCreate(int initiallyOwned) {
  auto mutex = std::make_shared<MutexObject>();
  if (initiallyOwned) {
    mutex->owner = std::this_thread::get_id();
    mutex->depth = 1;
    t_owned.held.push_back(mutex);
  }
  return AddHandle(std::move(mutex));
}

namespace {

// Looks at a held mutex this many times, letting other threads run in between, before sleeping.
constexpr int kAwakeRounds = 16;

}  // namespace

W_Result W_MutexLock(W_Handle handle, uint32_t timeoutMs) {
  if (handle == W_NO_HANDLE) return W_OK;
  const auto mutex = Find<MutexObject>(handle);
  if (!mutex) return W_ERR_NOTDONE;
  const auto self = std::this_thread::get_id();
  std::unique_lock lock(mutex->lock);
  if (mutex->depth > 0 && mutex->owner == self) {
    ++mutex->depth;
    return W_OK;
  }
  // Most are held for a few microseconds: waiting awake that long spares both threads the
  // sleep and the wake-up call, which cost more than the holding.
  for (int round = 0; round < kAwakeRounds && mutex->depth != 0 && timeoutMs != 0; ++round) {
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
  }
  if (!WaitFor(mutex->released, lock, timeoutMs, [&] { return mutex->depth == 0; }))
    return W_ERR_TIMEOUT;
  mutex->owner = self;
  mutex->depth = 1;
  t_owned.held.push_back(mutex);
  const bool abandoned = mutex->abandoned;
  mutex->abandoned = false;
  return abandoned ? W_ERR_NOTDONE : W_OK;
}

W_Result W_MutexUnlock(W_Handle handle) {
  if (handle == W_NO_HANDLE) return W_OK;
  const auto mutex = Find<MutexObject>(handle);
  if (!mutex) return W_ERR_NOTDONE;
  std::unique_lock lock(mutex->lock);
  if (mutex->depth == 0 || mutex->owner != std::this_thread::get_id()) return W_ERR_NOTDONE;
  if (--mutex->depth == 0) {
    mutex->owner = {};
    lock.unlock();
    mutex->released.notify_one();
    Forget(mutex);
  }
  return W_OK;
}

W_Result W_MutexClose(W_Handle mutex) {
  if (mutex == W_NO_HANDLE) return W_OK;
  if (RemoveHandle(mutex, HandleKind::Mutex)) return W_OK;
  return RemoveHandle(mutex, HandleKind::NamedMutex) ? W_OK : W_ERR_NOTDONE;
}

W_Handle W_NamedMutexCreate(const char* name, int* alreadyExisted) {
  if (alreadyExisted) *alreadyExisted = 0;
  if (!SafeMutexName(name)) return 0;
  const std::string folder = MachineFolder() + "/locks";
  mkdir(folder.c_str(), 0755);
  const int fd = open((folder + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  // Whoever holds the lock created the mutex first; later processes only learn that it exists.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && alreadyExisted) *alreadyExisted = 1;
  return AddHandle(std::make_shared<NamedMutexObject>(fd));
}

// ---- Threads ---------------------------------------------------------------------------------

W_Handle W_ThreadCreate(W_ThreadProc proc, void* argument) {
  if (!proc) return 0;
  auto thread = std::make_shared<ThreadObject>();
  auto* start = new ThreadStart{proc, argument, thread};
  pthread_t id;
  if (pthread_create(&id, nullptr, RunThread, start) != 0) {
    delete start;
    return 0;
  }
  pthread_detach(id);
  return AddHandle(std::move(thread));
}

W_Result W_ThreadWait(W_Handle handle, uint32_t timeoutMs) {
  const auto thread = Find<ThreadObject>(handle);
  if (!thread) return W_ERR_NOTDONE;
  std::unique_lock lock(thread->lock);
  return WaitFor(thread->ended, lock, timeoutMs, [&] { return thread->done; }) ? W_OK
                                                                                : W_ERR_TIMEOUT;
}

W_Result W_ThreadExitCode(W_Handle handle, uint32_t* exitCode) {
  const auto thread = Find<ThreadObject>(handle);
  if (!thread || !exitCode) return W_ERR_NOTDONE;
  std::lock_guard guard(thread->lock);
  if (!thread->done) return W_ERR_NOTDONE;
  *exitCode = thread->exitCode;
  return W_OK;
}

W_Result W_ThreadClose(W_Handle thread) {
  return RemoveHandle(thread, HandleKind::Thread) ? W_OK : W_ERR_NOTDONE;
}
