// W_List: linked list of reference-counted elements with an optional lock and sorted key index.
#include <algorithm>

#include "platform/w_list.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"

namespace {

// Holds the list's lock for a scope; the lock of an unlocked list is W_NO_HANDLE (a no-op).
class ListLock {
 public:
  explicit ListLock(W_List* list) : list_(list), result_(W_MutexLock(list->lock, W_INFINITE)) {}
  ~ListLock() { Unlock(); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
  W_Result Result() const { return result_; }
  void Unlock() {
    if (result_ == W_OK) W_MutexUnlock(list_->lock);
    result_ = W_ERR_NOTDONE;
  }

 private:
  W_List* list_;
  W_Result result_;
};

W_ListNode* WalkFind(const W_List* list, uintptr_t key) {
  for (W_ListNode* node = list->head; node; node = node->next)
    if (node->key == key) return node;
  return nullptr;
}

W_ListNode* NodeAt(const W_List* list, uint32_t index) {
  W_ListNode* node = list->head;
  while (node && index--) node = node->next;
  return node;
}

// Binary search over the index: low and high close in on the key; the last slot left is checked.
W_ListNode* IndexFind(const W_List* list, uintptr_t key, uint32_t* slot) {
  uint32_t low = 0;
  uint32_t high = list->count - 1;
  while (low != high) {
    const uint32_t mid = (low + high) / 2;
    const uintptr_t at = list->index[mid]->key;
    if (at == key) {
      *slot = mid;
      return list->index[mid];
    }
    if (at > key)
      high = mid;
    else
      low = low == mid ? mid + 1 : mid;
  }
  if (list->index[low]->key != key) return nullptr;
  *slot = low;
  return list->index[low];
}

// The element a look-up by key finds: through the index when there is one, else by walking.
// *slot receives its index slot (meaningful only with an index).
W_ListNode* KeyFind(const W_List* list, uintptr_t key, uint32_t* slot) {
  if (list->index) return IndexFind(list, key, slot);
  return WalkFind(list, key);
}

// Links node before `at` (null: at the tail).
void LinkBefore(W_List* list, W_ListNode* node, W_ListNode* at) {
  node->next = at;
  node->prev = at ? at->prev : list->tail;
  if (node->prev)
    node->prev->next = node;
  else
    list->head = node;
  if (at)
    at->prev = node;
  else
    list->tail = node;
  ++list->count;
}

void Unlink(W_List* list, W_ListNode* node) {
  if (node->prev)
    node->prev->next = node->next;
  else
    list->head = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    list->tail = node->prev;
  node->next = node->prev = nullptr;
  --list->count;
}

// Links node at the position; the list is unchanged on failure.
W_Result LinkAt(W_List* list, W_ListNode* node, int32_t code, uintptr_t reference) {
  switch (code) {
    case W_LIST_HEAD:
      LinkBefore(list, node, list->head);
      return W_OK;
    case W_LIST_TAIL:
      LinkBefore(list, node, nullptr);
      return W_OK;
    case W_LIST_AFTER:
    case W_LIST_BEFORE: {
      W_ListNode* at = WalkFind(list, reference);
      if (!at) return W_ERR_NOTDONE;
      LinkBefore(list, node, code == W_LIST_AFTER ? at->next : at);
      return W_OK;
    }
    case W_LIST_INDEX:
      if (reference > list->count) return W_ERR_RANGE;
      LinkBefore(list, node, NodeAt(list, static_cast<uint32_t>(reference)));
      return W_OK;
    default:
      return W_ERR_BADCODE;
  }
}

void DropIndex(W_List* list) {
  W_Free(list->index);
  list->index = nullptr;
}

// The element's last reference is gone and it is out of the list: hand its data to the callback
// and free it. Runs outside the lock, so that the callback may use the list.
void FreeNode(const W_List* list, W_ListNode* node) {
  const W_Handle released = node->releaseEvent;
  if (list->freeFunc) list->freeFunc(node->key, node->data);
  W_Free(node->name);
  W_Free(node);
  if (released) W_EventSet(released, 1);
}

// Drops one reference of a node found under the held lock; unlinks it when none is left.
// Returns the node when the caller must free it (after unlocking).
W_ListNode* DropReference(W_List* list, W_ListNode* node, uint32_t slot) {
  if (--node->refCount > 0) return nullptr;
  if (list->index) {
    W_Copy(list->index + slot, list->index + slot + 1,
           (list->count - 1 - slot) * sizeof(W_ListNode*));
  }
  Unlink(list, node);
  return node;
}

W_Result Insert(W_List* list, uintptr_t key, uintptr_t data, int32_t code, uintptr_t reference) {
  auto* node = static_cast<W_ListNode*>(W_AllocNamed(sizeof(W_ListNode), "ListNode", 0));
  if (!node) return W_ERR_MEMORY;
  W_Zero(node, sizeof *node);
  node->key = key;
  node->data = data;
  node->refCount = 1;
  ListLock lock(list);
  W_Result result = lock.Result();
  if (result == W_OK) result = list->closing ? W_ERR_CLOSING : LinkAt(list, node, code, reference);
  // A sorted index no longer covers every element after an insertion; look-ups walk the list
  // until the owner builds it again.
  if (result == W_OK) DropIndex(list);
  lock.Unlock();
  if (result != W_OK) W_Free(node);
  return result;
}

// Writes key and data of a node found for the caller; asking for data adds a reference.
void Hand(W_ListNode* node, uintptr_t* key, uintptr_t* data) {
  if (key) *key = node->key;
  if (data) {
    *data = node->data;
    ++node->refCount;
  }
}

}  // namespace

W_List* W_ListCreate(W_ListFreeFunc freeFunc, int locked) {
  auto* list = static_cast<W_List*>(W_AllocNamed(sizeof(W_List), "List", 0));
  if (!list) return nullptr;
  W_Zero(list, sizeof *list);
  list->freeFunc = freeFunc;
  list->lock = W_NO_HANDLE;
  if (locked) {
    list->locked = 1;
    list->lock = W_MutexCreate(0);
    if (!list->lock) {
      W_Free(list);
      return nullptr;
    }
  }
  return list;
}

W_Result W_ListDestroy(W_List* list, int removeAll, int wait) {
  if (!list) return W_ERR_PARAM;
  {
    ListLock lock(list);
    if (lock.Result() != W_OK) return lock.Result();
    list->closing = 1;
  }
  if (removeAll) {
    uintptr_t* keys = nullptr;
    uint32_t count = 0;
    if (W_ListKeys(list, &keys, &count) == W_OK) {
      for (uint32_t i = 0; i < count; ++i) W_ListRemove(list, keys[i], wait);
      W_ListFreeKeys(keys);
    }
  }
  {
    ListLock lock(list);
  }
  if (list->lock != W_NO_HANDLE) W_MutexClose(list->lock);
  // Elements still referenced by a caller were not given to the callback; their records go with
  // the list, their data stays with whoever holds it.
  for (W_ListNode* node = list->head; node;) {
    W_ListNode* next = node->next;
    W_Free(node->name);
    W_Free(node);
    node = next;
  }
  DropIndex(list);
  W_Free(list);
  return W_OK;
}

W_Result W_ListInsert(W_List* list, uintptr_t key, uintptr_t data, int32_t position) {
  if (!list) return W_ERR_PARAM;
  if (position == W_LIST_HEAD || position == W_LIST_TAIL)
    return Insert(list, key, data, position, 0);
  // Any other negative position lies past the end, whatever the list holds.
  const uintptr_t index = position < 0 ? ~uintptr_t{0} : static_cast<uintptr_t>(position);
  return Insert(list, key, data, W_LIST_INDEX, index);
}

W_Result W_ListInsertAt(W_List* list, uintptr_t key, uintptr_t data, int32_t code,
                        uintptr_t reference) {
  if (!list) return W_ERR_PARAM;
  return Insert(list, key, data, code, reference);
}

W_Result W_ListMove(W_List* list, uintptr_t key, int32_t code, uintptr_t reference) {
  if (!list) return W_ERR_PARAM;
  ListLock lock(list);
  if (lock.Result() != W_OK) return lock.Result();
  W_ListNode* node = WalkFind(list, key);
  if (!node) return W_OK;
  W_ListNode* const oldNext = node->next;
  Unlink(list, node);
  const W_Result result = LinkAt(list, node, code, reference);
  if (result != W_OK) LinkBefore(list, node, oldNext);
  return result;
}

W_Result W_ListFind(W_List* list, uintptr_t key, uintptr_t* data) {
  if (!list) return W_ERR_PARAM;
  ListLock lock(list);
  if (lock.Result() != W_OK) return lock.Result();
  if (list->count == 0) return W_ERR_EMPTY;
  uint32_t slot = 0;
  W_ListNode* node = KeyFind(list, key, &slot);
  if (!node) return W_ERR_NOTDONE;
  Hand(node, nullptr, data);
  return W_OK;
}

W_Result W_ListGet(W_List* list, int32_t index, uintptr_t* key, uintptr_t* data) {
  if (!list) return W_ERR_PARAM;
  ListLock lock(list);
  if (lock.Result() != W_OK) return lock.Result();
  W_ListNode* node = nullptr;
  if (index == W_LIST_HEAD || index == W_LIST_TAIL) {
    if (list->count == 0) return W_ERR_EMPTY;
    node = index == W_LIST_HEAD ? list->head : list->tail;
  } else {
    if (index < 0 || static_cast<uint32_t>(index) >= list->count)
      return list->count == 0 ? W_ERR_EMPTY : W_ERR_RANGE;
    node = NodeAt(list, static_cast<uint32_t>(index));
  }
  Hand(node, key, data);
  return W_OK;
}

W_Result W_ListFindName(W_List* list, const char* name, uintptr_t* key, uintptr_t* data) {
  if (!list) return W_ERR_PARAM;
  ListLock lock(list);
  if (lock.Result() != W_OK) return lock.Result();
  for (W_ListNode* node = list->head; node; node = node->next) {
    if (node->name && W_StrCompare(node->name, name) == W_CMP_EQUAL) {
      Hand(node, key, data);
      return W_OK;
    }
  }
  return W_ERR_NOTDONE;
}

W_Result W_ListRelease(W_List* list, uintptr_t key) {
  if (!list) return W_ERR_PARAM;
  ListLock lock(list);
  if (lock.Result() != W_OK) return lock.Result();
  if (list->count == 0) return W_ERR_EMPTY;
  uint32_t slot = 0;
  W_ListNode* node = KeyFind(list, key, &slot);
  if (!node) return W_ERR_NOTDONE;
  W_ListNode* freed = DropReference(list, node, slot);
  lock.Unlock();
  if (freed) FreeNode(list, freed);
  return W_OK;
}

W_Result W_ListRemove(W_List* list, uintptr_t key, int wait) {
  if (!list) return W_ERR_PARAM;
  ListLock lock(list);
  if (lock.Result() != W_OK) return lock.Result();
  W_ListNode* node = WalkFind(list, key);
  if (!node) return W_ERR_NOTDONE;
  if (!wait) {
    lock.Unlock();
    return W_ListRelease(list, key);
  }
  // The event goes on this very node and its reference is dropped in the same locked step, so
  // the wait cannot end up on an element with the same key that nobody releases.
  const W_Handle released = W_EventCreate(0);
  if (!released) return W_ERR_EVENT;
  node->releaseEvent = released;
  uint32_t slot = 0;
  if (list->index) {
    while (list->index[slot] != node) ++slot;
  }
  W_ListNode* freed = DropReference(list, node, slot);
  lock.Unlock();
  if (freed) FreeNode(list, freed);
  const W_Result result = W_EventWait(released, W_INFINITE);
  W_EventClose(released);
  return result;
}

W_Result W_ListCount(W_List* list, uint32_t* count) {
  if (!list || !count) return W_ERR_PARAM;
  ListLock lock(list);
  if (lock.Result() != W_OK) return lock.Result();
  *count = list->count;
  return W_OK;
}

W_Result W_ListKeys(W_List* list, uintptr_t** keys, uint32_t* count) {
  if (!list || !keys || !count) return W_ERR_PARAM;
  ListLock lock(list);
  if (lock.Result() != W_OK) return lock.Result();
  *keys = nullptr;
  *count = list->count;
  if (list->count == 0) return W_OK;
  auto* array =
      static_cast<uintptr_t*>(W_AllocNamed(list->count * sizeof(uintptr_t), "ListKeys", 0));
  if (!array) {
    *count = 0;
    return W_ERR_MEMORY;
  }
  uint32_t i = 0;
  for (W_ListNode* node = list->head; node; node = node->next) array[i++] = node->key;
  *keys = array;
  return W_OK;
}

W_Result W_ListFreeKeys(uintptr_t* keys) {
  W_Free(keys);
  return W_OK;
}

W_Result W_ListSetName(W_List* list, uintptr_t key, const char* name) {
  if (!list) return W_ERR_PARAM;
  ListLock lock(list);
  if (lock.Result() != W_OK) return lock.Result();
  W_ListNode* node = WalkFind(list, key);
  if (!node) return list->count == 0 ? W_ERR_EMPTY : W_ERR_NOTDONE;
  W_Free(node->name);
  node->name = nullptr;
  node->nameSize = 0;
  if (!name) return W_OK;
  const uint32_t size = static_cast<uint32_t>(W_StrLen(name)) + 1;
  auto* copy = static_cast<char*>(W_AllocNamed(size, "ListName", 0));
  if (!copy) return W_ERR_MEMORY;
  W_Copy(copy, name, size);
  node->name = copy;
  node->nameSize = size;
  return W_OK;
}

W_Result W_ListBuildIndex(W_List* list) {
  if (!list) return W_ERR_PARAM;
  ListLock lock(list);
  if (lock.Result() != W_OK) return lock.Result();
  DropIndex(list);
  if (list->count == 0) return W_OK;
  auto* index = static_cast<W_ListNode**>(
      W_AllocNamed(list->count * sizeof(W_ListNode*), "ListIndex", 0));
  if (!index) return W_ERR_MEMORY;
  uint32_t i = 0;
  for (W_ListNode* node = list->head; node; node = node->next) index[i++] = node;
  std::stable_sort(index, index + list->count,
                   [](const W_ListNode* a, const W_ListNode* b) { return a->key < b->key; });
  list->index = index;
  return W_OK;
}
