// W_List: the one general container of the system. A doubly linked list of reference-counted
// elements, each with a key, a data word and an optional name; the list owns what the data words
// stand for through its free callback, which runs when an element finally leaves the list.
// Keys and data are pointer-sized. A list made with a lock may be used from several threads.
#pragma once

#include "platform/w_base.h"

// Position codes of insertion and moving.
inline constexpr int32_t W_LIST_HEAD = -1;    // before the first element
inline constexpr int32_t W_LIST_TAIL = -2;    // after the last element
inline constexpr int32_t W_LIST_AFTER = -3;   // after the first element with the reference key
inline constexpr int32_t W_LIST_BEFORE = -4;  // before the first element with the reference key
inline constexpr int32_t W_LIST_INDEX = -5;   // before the element at the reference index

// Called with an element's key and data when it leaves the list; the result is ignored.
using W_ListFreeFunc = int (*)(uintptr_t key, uintptr_t data);

struct W_ListNode {
  W_ListNode* next;
  W_ListNode* prev;
  int32_t refCount;       // 1 (the list's own) when inserted
  W_Handle releaseEvent;  // 0, or set when the node is finally freed (removal with waiting)
  uintptr_t key;
  char* name;             // owned, or null
  uint32_t nameSize;      // length + 1, or 0 without a name
  uintptr_t data;
};

struct W_List {
  uint32_t count;
  int locked;
  W_Handle lock;  // W_NO_HANDLE for an unlocked list
  int closing;    // set by W_ListDestroy: no more insertions
  W_ListFreeFunc freeFunc;
  W_ListNode* head;
  W_ListNode* tail;
  W_ListNode** index;  // null, or count nodes ordered by key (W_ListBuildIndex)
};

// Null if the record (or, with the locked flag, its mutex) cannot be made.
W_List* W_ListCreate(W_ListFreeFunc freeFunc, int locked);
// Stops insertions; with removeAll removes every element (waiting for each when wait is set);
// then frees the list. Elements still referenced by callers are not given to the callback.
W_Result W_ListDestroy(W_List* list, int removeAll, int wait);

// position: W_LIST_HEAD, W_LIST_TAIL or an index >= 0 (as W_LIST_INDEX).
W_Result W_ListInsert(W_List* list, uintptr_t key, uintptr_t data, int32_t position);
// Any position code; reference is a key (AFTER/BEFORE) or an index (INDEX), else ignored.
W_Result W_ListInsertAt(W_List* list, uintptr_t key, uintptr_t data, int32_t code,
                        uintptr_t reference);
// Moves the first element with the key to the position (read in the list without it). A key
// that is not there is no error. When the position cannot be reached, the element stays where
// it was and the failure is returned.
W_Result W_ListMove(W_List* list, uintptr_t key, int32_t code, uintptr_t reference);

// With out data: writes the data and adds a reference, given back with W_ListRelease.
W_Result W_ListFind(W_List* list, uintptr_t key, uintptr_t* data);
W_Result W_ListGet(W_List* list, int32_t index, uintptr_t* key, uintptr_t* data);
W_Result W_ListFindName(W_List* list, const char* name, uintptr_t* key, uintptr_t* data);

// Drops one reference; the element leaves the list when none is left.
W_Result W_ListRelease(W_List* list, uintptr_t key);
// W_ListRelease; with wait, returns only once the element is really freed.
W_Result W_ListRemove(W_List* list, uintptr_t key, int wait);

W_Result W_ListCount(W_List* list, uint32_t* count);
// A new array of all keys in list order (none when the list is empty).
W_Result W_ListKeys(W_List* list, uintptr_t** keys, uint32_t* count);
W_Result W_ListFreeKeys(uintptr_t* keys);
// Replaces the name of the first element with the key by a copy (null removes it).
W_Result W_ListSetName(W_List* list, uintptr_t key, const char* name);
// (Re)builds the sorted key index. Any insertion drops it again until the next build.
W_Result W_ListBuildIndex(W_List* list);
