// W_List: positions, references, names, the sorted index, destroy and a locked list under load.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/w_list.h"
#include "platform/w_sync.h"

namespace {

// Keys in the order the free callbacks received them. It is global because a callback gets only
// the key and the data, and SetUp empties it so that no test sees the keys of the one before.
std::vector<uintptr_t> g_freed;
int RecordFree(uintptr_t key, uintptr_t) {
  g_freed.push_back(key);
  return 1;
}

// The fixture owns list_, and TearDown destroys it unless it is null. A test that destroys the
// list itself must therefore set list_ to null.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_freed.clear();
    list_ = W_ListCreate(RecordFree, 0);
    ASSERT_NE(nullptr, list_);
  }
  void TearDown() override {
    if (list_) W_ListDestroy(list_, 1, 0);
  }
  // Copies the keys before W_ListFreeKeys gives the array back. For an empty list the pointer is
  // null and the count 0, which makes an empty vector.
  std::vector<uintptr_t> KeysInOrder() {
    uintptr_t* keys = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(W_OK, W_ListKeys(list_, &keys, &count));
    std::vector<uintptr_t> out(keys, keys + count);
    W_ListFreeKeys(keys);
    return out;
  }
  // Stores ten times the key as data, so Fill({4, 5}) pairs key 5 with 50. A failed ASSERT here
  // leaves only Fill, not the calling test.
  void Fill(std::initializer_list<uintptr_t> keys) {
    for (uintptr_t k : keys) ASSERT_EQ(W_OK, W_ListInsert(list_, k, k * 10, W_LIST_TAIL));
  }
  W_List* list_ = nullptr;
};

using Keys = std::vector<uintptr_t>;

struct InsertCase {
  const char* what;
  Keys before;
  int32_t code;
  // An index for W_LIST_INDEX and a key for W_LIST_AFTER and W_LIST_BEFORE. The head and tail rows
  // pass 77, which is neither, to show that those codes ignore it.
  uintptr_t reference;
  W_Result result;
  Keys after;
};

// Each row inserts key 9, which no starting list holds, so its place in the result is unambiguous.
// The refused rows expect the list to come out as it went in.
TEST_F(ListTest, InsertAtPositionCodes) {
  const InsertCase cases[] = {
      {"index 0 into empty", {}, W_LIST_INDEX, 0, W_OK, {9}},
      {"index 1 into empty", {}, W_LIST_INDEX, 1, W_ERR_RANGE, {}},
      {"index count appends", {1, 2}, W_LIST_INDEX, 2, W_OK, {1, 2, 9}},
      {"index count+1", {1, 2}, W_LIST_INDEX, 3, W_ERR_RANGE, {1, 2}},
      {"index in the middle", {1, 2}, W_LIST_INDEX, 1, W_OK, {1, 9, 2}},
      {"head", {1, 2}, W_LIST_HEAD, 77, W_OK, {9, 1, 2}},
      {"tail", {1, 2}, W_LIST_TAIL, 77, W_OK, {1, 2, 9}},
      {"after first match", {1, 2, 1}, W_LIST_AFTER, 1, W_OK, {1, 9, 2, 1}},
      {"after the tail", {1, 2}, W_LIST_AFTER, 2, W_OK, {1, 2, 9}},
      {"after absent key", {1, 2}, W_LIST_AFTER, 5, W_ERR_NOTDONE, {1, 2}},
      {"before first match", {1, 2, 2}, W_LIST_BEFORE, 2, W_OK, {1, 9, 2, 2}},
      {"before the head", {1, 2}, W_LIST_BEFORE, 1, W_OK, {9, 1, 2}},
      {"before in empty", {}, W_LIST_BEFORE, 1, W_ERR_NOTDONE, {}},
      {"code -6", {1}, -6, 0, W_ERR_BADCODE, {1}},
      {"code 0", {1}, 0, 0, W_ERR_BADCODE, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs a fresh list. TearDown has to come first, because SetUp overwrites list_ and
    // the previous list would leak.
    TearDown();
    SetUp();
    for (uintptr_t k : c.before) ASSERT_EQ(W_OK, W_ListInsert(list_, k, 0, W_LIST_TAIL));
    EXPECT_EQ(c.result, W_ListInsertAt(list_, 9, 90, c.code, c.reference));
    EXPECT_EQ(c.after, KeysInOrder());
    // No row ends with 99 elements, so a count that was never written fails the comparison below.
    uint32_t count = 99;
    EXPECT_EQ(W_OK, W_ListCount(list_, &count));
    EXPECT_EQ(c.after.size(), count);
  }
}

// The position of W_ListInsert is an index or a head or tail code in one number. Unlike
// W_ListInsertAt, which answers an unknown code with W_ERR_BADCODE, it reports other negative
// values as out of range. After that, index 0 puts 2 before 1, and index 2 equals the count and
// appends 3.
TEST_F(ListTest, InsertTakesOtherNegativePositionsAsPastTheEnd) {
  Fill({1});
  EXPECT_EQ(W_ERR_RANGE, W_ListInsert(list_, 2, 0, -3));
  EXPECT_EQ(W_ERR_RANGE, W_ListInsert(list_, 2, 0, -5));
  EXPECT_EQ(W_OK, W_ListInsert(list_, 2, 0, 0));
  EXPECT_EQ(W_OK, W_ListInsert(list_, 3, 0, 2));
  EXPECT_EQ((Keys{2, 1, 3}), KeysInOrder());
}

// An inserted element starts with one reference, and a look-up that reads the data adds a second.
// The first release therefore only takes the count from two to one, and the second removes the
// element and runs the callback.
TEST_F(ListTest, ReferencesKeepAnElementUntilTheLastRelease) {
  Fill({4, 5});
  uintptr_t data = 0;
  ASSERT_EQ(W_OK, W_ListFind(list_, 5, &data));
  EXPECT_EQ(50u, data);
  EXPECT_EQ(W_OK, W_ListFind(list_, 5, nullptr));  // key only: no reference
  EXPECT_EQ(W_OK, W_ListRelease(list_, 5));
  EXPECT_EQ((Keys{4, 5}), KeysInOrder());
  EXPECT_TRUE(g_freed.empty());
  EXPECT_EQ(W_OK, W_ListRelease(list_, 5));
  EXPECT_EQ((Keys{4}), KeysInOrder());
  EXPECT_EQ((Keys{5}), g_freed);
  // Key 4 is still in the list, so an absent key gives W_ERR_NOTDONE. Once 4 is gone too, release
  // and find report W_ERR_EMPTY instead, while remove keeps to W_ERR_NOTDONE.
  EXPECT_EQ(W_ERR_NOTDONE, W_ListRelease(list_, 5));
  EXPECT_EQ(W_ERR_NOTDONE, W_ListFind(list_, 5, &data));
  EXPECT_EQ(W_OK, W_ListRemove(list_, 4, 1));
  EXPECT_EQ(W_ERR_EMPTY, W_ListRelease(list_, 4));
  EXPECT_EQ(W_ERR_EMPTY, W_ListFind(list_, 4, nullptr));
  EXPECT_EQ(W_ERR_NOTDONE, W_ListRemove(list_, 4, 0));
}

TEST_F(ListTest, GetByIndexHeadAndTail) {
  uintptr_t key = 0, data = 0;
  EXPECT_EQ(W_ERR_EMPTY, W_ListGet(list_, W_LIST_HEAD, &key, &data));
  EXPECT_EQ(W_ERR_EMPTY, W_ListGet(list_, W_LIST_TAIL, &key, &data));
  // Emptiness is reported before the range: index 0 of an empty list is W_ERR_EMPTY, whereas index
  // 2 of a list of two is W_ERR_RANGE.
  EXPECT_EQ(W_ERR_EMPTY, W_ListGet(list_, 0, &key, &data));
  Fill({3, 8});
  EXPECT_EQ(W_ERR_RANGE, W_ListGet(list_, 2, &key, &data));
  ASSERT_EQ(W_OK, W_ListGet(list_, W_LIST_TAIL, &key, nullptr));
  EXPECT_EQ(8u, key);
  ASSERT_EQ(W_OK, W_ListGet(list_, 0, &key, &data));
  EXPECT_EQ(3u, key);
  EXPECT_EQ(30u, data);
  // The data read added a reference: one release keeps the element.
  EXPECT_EQ(W_OK, W_ListRelease(list_, 3));
  EXPECT_EQ((Keys{3, 8}), KeysInOrder());
}

TEST_F(ListTest, NamesAreOwnedCopiesFoundInListOrder) {
  uintptr_t key = 0, data = 0;
  // A name look-up in an empty list gives W_ERR_NOTDONE, not the W_ERR_EMPTY that W_ListFind
  // returns.
  EXPECT_EQ(W_ERR_NOTDONE, W_ListFindName(list_, "a", &key, &data));
  Fill({1, 2, 3});
  std::string name = "font";
  ASSERT_EQ(W_OK, W_ListSetName(list_, 2, name.c_str()));
  ASSERT_EQ(W_OK, W_ListSetName(list_, 3, "font"));
  name = "xxxx";  // the list keeps its own copy
  ASSERT_EQ(W_OK, W_ListFindName(list_, "font", &key, nullptr));
  EXPECT_EQ(2u, key);
  EXPECT_EQ(W_ERR_NOTDONE, W_ListFindName(list_, "FONT", &key, nullptr));
  EXPECT_EQ(W_ERR_NOTDONE, W_ListFindName(list_, "", &key, nullptr));  // unnamed are skipped
  // A null name takes the name away from element 2, so the same search now goes on to element 3.
  ASSERT_EQ(W_OK, W_ListSetName(list_, 2, nullptr));
  ASSERT_EQ(W_OK, W_ListFindName(list_, "font", &key, &data));
  EXPECT_EQ(3u, key);
  EXPECT_EQ(30u, data);
  W_ListRelease(list_, 3);
  EXPECT_EQ(W_ERR_NOTDONE, W_ListSetName(list_, 7, "x"));
}

TEST_F(ListTest, MoveRelinksOrLeavesTheElementInPlace) {
  Fill({1, 2, 3, 4});
  EXPECT_EQ(W_OK, W_ListMove(list_, 3, W_LIST_HEAD, 0));
  EXPECT_EQ((Keys{3, 1, 2, 4}), KeysInOrder());
  EXPECT_EQ(W_OK, W_ListMove(list_, 3, W_LIST_AFTER, 4));
  EXPECT_EQ((Keys{1, 2, 4, 3}), KeysInOrder());
  // The index is read in the list without the moved element: 3 elements, so 3 appends.
  EXPECT_EQ(W_OK, W_ListMove(list_, 1, W_LIST_INDEX, 3));
  EXPECT_EQ((Keys{2, 4, 3, 1}), KeysInOrder());
  // The list holds four elements, but only three remain without the moved one, so index 4 is
  // already past the end.
  EXPECT_EQ(W_ERR_RANGE, W_ListMove(list_, 4, W_LIST_INDEX, 4));
  EXPECT_EQ(W_ERR_NOTDONE, W_ListMove(list_, 4, W_LIST_BEFORE, 99));
  EXPECT_EQ(W_ERR_BADCODE, W_ListMove(list_, 4, -9, 0));
  // One check covers the three refused moves: a move that unlinked the element before validating
  // its target would have lost key 4 here.
  EXPECT_EQ((Keys{2, 4, 3, 1}), KeysInOrder());
  EXPECT_EQ(W_OK, W_ListMove(list_, 99, W_LIST_HEAD, 0));  // absent key: nothing happens
  uint32_t count = 0;
  W_ListCount(list_, &count);
  EXPECT_EQ(4u, count);
}

TEST_F(ListTest, SortedIndexKeepsListOrderForEqualKeys) {
  // Data tells the two elements with key 5 apart.
  ASSERT_EQ(W_OK, W_ListInsert(list_, 5, 1, W_LIST_TAIL));
  ASSERT_EQ(W_OK, W_ListInsert(list_, 0, 2, W_LIST_TAIL));
  ASSERT_EQ(W_OK, W_ListInsert(list_, 9, 3, W_LIST_TAIL));
  ASSERT_EQ(W_OK, W_ListInsert(list_, 5, 4, W_LIST_TAIL));
  ASSERT_EQ(W_OK, W_ListBuildIndex(list_));
  ASSERT_NE(nullptr, list_->index);
  // Pairs of key and data. Of the two elements with key 5, the one inserted first, with data 1,
  // must come first.
  const uintptr_t order[][2] = {{0, 2}, {5, 1}, {5, 4}, {9, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(order[i][0], list_->index[i]->key);
    EXPECT_EQ(order[i][1], list_->index[i]->data);
  }
  for (uintptr_t k : {0u, 5u, 9u}) {
    uintptr_t data = 0;
    EXPECT_EQ(W_OK, W_ListFind(list_, k, &data)) << k;
    // Gives back the reference the look-up took, so that the single release of key 9 further down
    // is enough to remove it.
    W_ListRelease(list_, k);
  }
  // Key 7 falls between two entries and 10 lies beyond the last, so the search has to fail in both
  // places.
  EXPECT_EQ(W_ERR_NOTDONE, W_ListFind(list_, 7, nullptr));
  EXPECT_EQ(W_ERR_NOTDONE, W_ListFind(list_, 10, nullptr));
  // Drops the only reference left, which removes the element. The index is not discarded but
  // closes up: three entries remain, and the last is now a 5.
  ASSERT_EQ(W_OK, W_ListRelease(list_, 9));
  EXPECT_EQ(3u, list_->count);
  EXPECT_EQ(5u, list_->index[2]->key);
  for (uintptr_t k : {0u, 5u}) EXPECT_EQ(W_OK, W_ListFind(list_, k, nullptr)) << k;
  EXPECT_EQ(W_ERR_NOTDONE, W_ListFind(list_, 9, nullptr));
  // A later insertion drops the index, and look-ups still see every element.
  ASSERT_EQ(W_OK, W_ListInsert(list_, 1, 0, W_LIST_HEAD));
  EXPECT_EQ(nullptr, list_->index);
  EXPECT_EQ(W_OK, W_ListFind(list_, 1, nullptr));
}

TEST_F(ListTest, IndexedLookUpOverManyKeys) {
  // Inserts the keys from 3000 down to 3, the reverse of the index order. Only multiples of 3
  // exist, so k * 3 + 1 is a sure miss for every k.
  for (uintptr_t k = 1000; k > 0; --k) ASSERT_EQ(W_OK, W_ListInsert(list_, k * 3, k, W_LIST_TAIL));
  ASSERT_EQ(W_OK, W_ListBuildIndex(list_));
  for (uintptr_t k = 1; k <= 1000; ++k) {
    uintptr_t data = 0;
    ASSERT_EQ(W_OK, W_ListFind(list_, k * 3, &data));
    ASSERT_EQ(k, data);
    ASSERT_EQ(W_OK, W_ListRelease(list_, k * 3));
    ASSERT_EQ(W_ERR_NOTDONE, W_ListFind(list_, k * 3 + 1, nullptr));
  }
  // Remove every other element through the index; the rest stays findable.
  for (uintptr_t k = 1; k <= 1000; k += 2) ASSERT_EQ(W_OK, W_ListRelease(list_, k * 3));
  for (uintptr_t k = 1; k <= 1000; ++k)
    ASSERT_EQ(k % 2 ? W_ERR_NOTDONE : W_OK, W_ListFind(list_, k * 3, nullptr)) << k;
  // Keys are unsigned and pointer-wide.
  const uintptr_t big = ~uintptr_t{0} - 1;
  ASSERT_EQ(W_OK, W_ListInsert(list_, big, big, W_LIST_HEAD));
  // The insertion dropped the index, so it must be built again before list_->index is read.
  ASSERT_EQ(W_OK, W_ListBuildIndex(list_));
  // Compared as a signed number this key would be -2 and sort first instead of last.
  EXPECT_EQ(big, list_->index[list_->count - 1]->key);
  uintptr_t data = 0;
  EXPECT_EQ(W_OK, W_ListFind(list_, big, &data));
  EXPECT_EQ(big, data);
}

TEST_F(ListTest, KeysOfAnEmptyListAreNone) {
  // Both outputs start with wrong values, so the call has to write them even when there is nothing
  // to return. The made-up pointer is never dereferenced.
  uintptr_t* keys = reinterpret_cast<uintptr_t*>(1);
  uint32_t count = 5;
  EXPECT_EQ(W_OK, W_ListKeys(list_, &keys, &count));
  EXPECT_EQ(0u, count);
  EXPECT_EQ(nullptr, keys);
  EXPECT_EQ(W_OK, W_ListFreeKeys(keys));
}

W_List* g_closingList = nullptr;
// Starts as W_OK, so the test cannot pass if the callback never ran.
W_Result g_insertDuringDestroy = W_OK;
// Tries to insert into the list while it is being destroyed. The list comes through g_closingList
// because the callback is not given it.
int InsertWhileClosing(uintptr_t key, uintptr_t) {
  g_freed.push_back(key);
  g_insertDuringDestroy = W_ListInsert(g_closingList, 100, 0, W_LIST_TAIL);
  return 1;
}

TEST_F(ListTest, DestroyRunsCallbacksInOrderAndRefusesInsertions) {
  W_List* list = W_ListCreate(InsertWhileClosing, 0);
  g_closingList = list;
  for (uintptr_t k : {3u, 1u, 2u}) W_ListInsert(list, k, 0, W_LIST_TAIL);
  // An element a caller still holds is not given to the callback.
  uintptr_t data = 0;
  ASSERT_EQ(W_OK, W_ListFind(list, 1, &data));
  EXPECT_EQ(W_OK, W_ListDestroy(list, 1, 0));
  EXPECT_EQ((Keys{3, 2}), g_freed);
  EXPECT_EQ(W_ERR_CLOSING, g_insertDuringDestroy);
}

TEST_F(ListTest, DestroyWithoutRemoveAllFreesNoElement) {
  Fill({1, 2});
  EXPECT_EQ(W_OK, W_ListDestroy(list_, 0, 0));
  // Keeps TearDown from destroying the same list a second time.
  list_ = nullptr;
  EXPECT_TRUE(g_freed.empty());
}

TEST(ListNoCallback, ReleasedElementsAreSimplyFreed) {
  W_List* list = W_ListCreate(nullptr, 1);
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(W_OK, W_ListInsert(list, 1, 2, W_LIST_TAIL));
  ASSERT_EQ(W_OK, W_ListSetName(list, 1, "n"));
  EXPECT_EQ(W_OK, W_ListRemove(list, 1, 0));
  EXPECT_EQ(W_OK, W_ListDestroy(list, 1, 1));
  EXPECT_EQ(W_ERR_PARAM, W_ListInsert(nullptr, 1, 1, W_LIST_TAIL));
  EXPECT_EQ(W_ERR_PARAM, W_ListDestroy(nullptr, 1, 0));
}

// ---- A locked list from several threads ------------------------------------------------------

std::atomic<int> g_lockedFrees{0};
// Workers remove elements at the same time, so this callback counts in an atomic instead of
// appending to g_freed, which has no lock.
int CountFree(uintptr_t, uintptr_t data) {
  // Every element's data is its key plus one: a wrong pairing shows up here.
  g_lockedFrees.fetch_add(1);
  return static_cast<int>(data);
}

constexpr int kThreads = 4;
constexpr uintptr_t kPerThread = 1500;
constexpr uintptr_t kShared = 16;

// Each thread writes only its own Worker, and the test reads failures after waiting for that
// thread, so a plain int is enough.
struct Worker {
  W_List* list;
  uintptr_t base;
  int failures;
};

// Adds the worker's own keys at alternating ends while borrowing shared ones. Every look-up is
// paired with a release, so the shared elements keep their first reference and outlive the run.
// Errors are counted for the main thread to check.
uint32_t Churn(void* raw) {
  auto* w = static_cast<Worker*>(raw);
  for (uintptr_t i = 0; i < kPerThread; ++i) {
    const uintptr_t key = w->base + i;
    if (W_ListInsert(w->list, key, key + 1, i % 2 ? W_LIST_HEAD : W_LIST_TAIL) != W_OK)
      ++w->failures;
    // Shared elements: every thread takes and gives back references concurrently.
    uintptr_t data = 0;
    const uintptr_t shared = i % kShared;
    if (W_ListFind(w->list, shared, &data) != W_OK || data != shared + 1) ++w->failures;
    if (W_ListRelease(w->list, shared) != W_OK) ++w->failures;
    if (i % 3 == 0) {
      if (W_ListFind(w->list, key, &data) != W_OK || data != key + 1) ++w->failures;
      // Must come before the remove, which waits for outstanding references: with its own still
      // held, the thread would wait for itself.
      if (W_ListRelease(w->list, key) != W_OK) ++w->failures;
      if (W_ListRemove(w->list, key, 1) != W_OK) ++w->failures;
    }
  }
  return 0;
}

TEST(LockedList, ThreadsInsertFindAndReleaseConcurrently) {
  g_lockedFrees = 0;
  W_List* list = W_ListCreate(CountFree, 1);
  ASSERT_NE(nullptr, list);
  ASSERT_NE(W_NO_HANDLE, list->lock);
  // The shared elements go in before any thread starts, because each worker looks one up in its
  // first pass.
  for (uintptr_t s = 0; s < kShared; ++s) ASSERT_EQ(W_OK, W_ListInsert(list, s, s + 1, W_LIST_TAIL));
  Worker workers[kThreads];
  W_Handle threads[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    // The bases run from 100000 to 400000 with 1500 keys each, so the workers' ranges meet neither
    // each other nor the shared keys 0 to 15.
    workers[t] = {list, 100000u * (t + 1), 0};
    threads[t] = W_ThreadCreate(Churn, &workers[t]);
    ASSERT_NE(0u, threads[t]);
  }
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(W_OK, W_ThreadWait(threads[t], W_INFINITE));
    W_ThreadClose(threads[t]);
    EXPECT_EQ(0, workers[t].failures) << t;
  }
  // Each worker removes its keys for i = 0, 3, up to 1497, which is 1502 / 3 = 500, so 2000 in
  // all. Of the 16 + 6000 elements inserted, 4016 stay.
  const int removed = kThreads * static_cast<int>((kPerThread + 2) / 3);
  EXPECT_EQ(removed, g_lockedFrees.load());
  uint32_t count = 0;
  ASSERT_EQ(W_OK, W_ListCount(list, &count));
  EXPECT_EQ(kShared + kThreads * kPerThread - removed, count);
  // Walk both directions: the links survived the concurrency.
  uint32_t forward = 0, backward = 0;
  // The nodes are read without taking the lock, which is possible only because all workers have
  // ended.
  for (W_ListNode* n = list->head; n; n = n->next) ++forward;
  for (W_ListNode* n = list->tail; n; n = n->prev) ++backward;
  EXPECT_EQ(count, forward);
  EXPECT_EQ(count, backward);
  EXPECT_EQ(W_OK, W_ListDestroy(list, 1, 1));
  // No references are outstanding, so destroy passes the remaining 4016 elements to the callback,
  // for a total of 6016.
  EXPECT_EQ(static_cast<int>(kShared + kThreads * kPerThread), g_lockedFrees.load());
}

struct Holder {
  W_List* list;
  W_Handle holding;
  W_Handle letGo;
  std::atomic<int>* freedBeforeReturn;
};

// Signals holding only after the look-up has taken its reference, then keeps that reference until
// letGo is set.
uint32_t HoldThenRelease(void* raw) {
  auto* h = static_cast<Holder*>(raw);
  uintptr_t data = 0;
  W_ListFind(h->list, 42, &data);
  W_EventSet(h->holding, 1);
  W_EventWait(h->letGo, W_INFINITE);
  return static_cast<uint32_t>(W_ListRelease(h->list, 42));
}

TEST(LockedList, RemoveWithWaitReturnsOnlyAfterTheLastHolderReleased) {
  g_lockedFrees = 0;
  W_List* list = W_ListCreate(CountFree, 1);
  ASSERT_EQ(W_OK, W_ListInsert(list, 42, 43, W_LIST_TAIL));
  Holder holder{list, W_EventCreate(0), W_EventCreate(0), nullptr};
  const W_Handle thread = W_ThreadCreate(HoldThenRelease, &holder);
  // Without this wait the remove could run before the holder has its reference, and would have
  // nothing to wait for.
  ASSERT_EQ(W_OK, W_EventWait(holder.holding, W_INFINITE));
  // Let the holder go a little later from a second thread, while this one waits in the remove.
  struct Later {
    W_Handle letGo;
  } later{holder.letGo};
  // The main thread is blocked in the remove, so another thread has to set letGo.
  const W_Handle releaser = W_ThreadCreate(
      [](void* raw) -> uint32_t {
        const uint32_t start = W_GetTicks();
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it is 32.
        while (W_GetTicks() - start < 50) {
        }
        return static_cast<uint32_t>(W_EventSet(static_cast<Later*>(raw)->letGo, 1));
      },
      &later);
  EXPECT_EQ(W_OK, W_ListRemove(list, 42, 1));
  EXPECT_EQ(1, g_lockedFrees.load());  // the callback ran before the remove returned
  uint32_t count = 9;
  W_ListCount(list, &count);
  EXPECT_EQ(0u, count);
  // Both threads use the events and structures on this stack, so they must end before the events
  // are closed and the test returns.
  for (W_Handle t : {thread, releaser}) {
    W_ThreadWait(t, W_INFINITE);
    W_ThreadClose(t);
  }
  W_EventClose(holder.holding);
  W_EventClose(holder.letGo);
  W_ListDestroy(list, 1, 0);
}

}  // namespace
