#include "platform/posix/handle.h"

#include <mutex>
#include <unordered_map>

namespace kv_posix {

namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<W_Handle, std::shared_ptr<HandleObject>> objects;
  // Numbers are never reused. On 64-bit hosts they start above 4 GB, so they can never equal the
  // small numbers other modules hand out as handles of their own.
  W_Handle next = sizeof(W_Handle) > 4 ? static_cast<W_Handle>(uint64_t{1} << 32) + 0x100 : 0x100;
};

HandleTable& Table() {
  // Never destroyed: threads that outlive main's static destructors may still close handles.
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

W_Handle AddHandle(std::shared_ptr<HandleObject> object) {
  if (!object) return 0;
  HandleTable& table = Table();
  std::lock_guard guard(table.lock);
  const W_Handle handle = table.next;
  table.next += 4;
  table.objects.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<HandleObject> FindHandle(W_Handle handle, HandleKind kind) {
  HandleTable& table = Table();
  std::lock_guard guard(table.lock);
  const auto it = table.objects.find(handle);
  if (it == table.objects.end() || it->second->kind != kind) return nullptr;
  return it->second;
}

std::shared_ptr<HandleObject> RemoveHandle(W_Handle handle, HandleKind kind) {
  HandleTable& table = Table();
  std::shared_ptr<HandleObject> object;
  {
    std::lock_guard guard(table.lock);
    const auto it = table.objects.find(handle);
    if (it == table.objects.end() || it->second->kind != kind) return nullptr;
    object = std::move(it->second);
    table.objects.erase(it);
  }
  return object;
}

}  // namespace kv_posix
