// Handles of the POSIX backend. Every object the backend hands out (file, find, tree, registry key,
// event, mutex, named mutex, thread, process) lives in one table under a number that is never
// reused, so a stale handle or one of the wrong kind is refused instead of reaching freed memory.
#pragma once

#include <memory>

#include "platform/w_base.h"

namespace kv_posix {

enum class HandleKind { File, Find, Tree, Key, Event, Mutex, NamedMutex, Thread, Process };

struct HandleObject {
  explicit HandleObject(HandleKind k) : kind(k) {}
  virtual ~HandleObject() = default;
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;
  const HandleKind kind;
};

// Registers the object and returns its handle (0 if object is null).
W_Handle AddHandle(std::shared_ptr<HandleObject> object);

// The object behind the handle if it is open and of that kind, else null. The shared pointer
// keeps it alive while the caller uses it, even if another thread closes the handle meanwhile.
std::shared_ptr<HandleObject> FindHandle(W_Handle handle, HandleKind kind);

template <typename T>
std::shared_ptr<T> Find(W_Handle handle) {
  return std::static_pointer_cast<T>(FindHandle(handle, T::kKind));
}

// Takes the handle out of the table. Returns the object (null for an unknown handle or one of
// another kind); it is destroyed when the last user lets go of it.
std::shared_ptr<HandleObject> RemoveHandle(W_Handle handle, HandleKind kind);

}  // namespace kv_posix
