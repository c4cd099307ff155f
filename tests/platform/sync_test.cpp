// Events, mutexes and threads with the Win32 semantics the logic relies on.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/w_sync.h"
#include "platform/w_system.h"

namespace {

// W_NO_HANDLE does not behave like handle 0, which the next test shows failing: here set, wait,
// lock, unlock and close all return W_OK. Both waits use W_INFINITE, so one that really blocked
// would hang the test.
TEST(Sync, NoHandleMakesEveryOperationSucceedAtOnce) {
  EXPECT_EQ(W_OK, W_EventSet(W_NO_HANDLE, 1));
  EXPECT_EQ(W_OK, W_EventSet(W_NO_HANDLE, 0));
  EXPECT_EQ(W_OK, W_EventWait(W_NO_HANDLE, W_INFINITE));
  EXPECT_EQ(W_OK, W_EventClose(W_NO_HANDLE));
  EXPECT_EQ(W_OK, W_MutexLock(W_NO_HANDLE, W_INFINITE));
  EXPECT_EQ(W_OK, W_MutexUnlock(W_NO_HANDLE));
  EXPECT_EQ(W_OK, W_MutexClose(W_NO_HANDLE));
}

TEST(Sync, ZeroAndClosedHandlesFail) {
  EXPECT_EQ(W_ERR_NOTDONE, W_EventClose(0));
  EXPECT_EQ(W_ERR_NOTDONE, W_MutexClose(0));
  EXPECT_EQ(W_ERR_NOTDONE, W_ThreadClose(0));
  // No other handle is created between the two closes, so the second one meets a value that is
  // certainly stale and must be refused.
  const W_Handle event = W_EventCreate(0);
  ASSERT_NE(0u, event);
  ASSERT_EQ(W_OK, W_EventClose(event));
  EXPECT_EQ(W_ERR_NOTDONE, W_EventClose(event));
}

TEST(Sync, EventIsManualResetAndTimesOut) {
  const W_Handle event = W_EventCreate(123);
  ASSERT_NE(0u, event);
  EXPECT_EQ(W_ERR_TIMEOUT, W_EventWait(event, 0));
  EXPECT_EQ(W_ERR_TIMEOUT, W_EventWait(event, 20));
  ASSERT_EQ(W_OK, W_EventSet(event, 1));
  // Manual reset: waiting does not consume the signal.
  EXPECT_EQ(W_OK, W_EventWait(event, 0));
  EXPECT_EQ(W_OK, W_EventWait(event, W_INFINITE));
  ASSERT_EQ(W_OK, W_EventSet(event, 0));
  EXPECT_EQ(W_ERR_TIMEOUT, W_EventWait(event, 10));
  EXPECT_EQ(W_OK, W_EventClose(event));
}

// Shared by a test and the thread it starts. It lives on the test's stack, so the thread must have
// ended before the test returns. Handles a test does not use stay 0.
struct Relay {
  W_Handle go;
  W_Handle done;
  W_Handle mutex;
  W_Result result;
};

uint32_t SetAfterWait(void* raw) {
  auto* relay = static_cast<Relay*>(raw);
  W_EventWait(relay->go, W_INFINITE);
  W_EventSet(relay->done, 1);
  return 7;
}

TEST(Sync, ThreadWakesAWaiterAndReportsItsExitCode) {
  Relay relay{W_EventCreate(0), W_EventCreate(0), 0, W_OK};
  const W_Handle thread = W_ThreadCreate(SetAfterWait, &relay);
  ASSERT_NE(0u, thread);
  // The thread is still blocked on go, which is set only further down, so this wait has to time
  // out and no exit code exists yet.
  EXPECT_EQ(W_ERR_TIMEOUT, W_ThreadWait(thread, 20));
  uint32_t code = 0;
  EXPECT_EQ(W_ERR_NOTDONE, W_ThreadExitCode(thread, &code));
  W_EventSet(relay.go, 1);
  EXPECT_EQ(W_OK, W_EventWait(relay.done, W_INFINITE));
  // The thread sets done before it returns, so done alone does not prove that it has ended; the
  // exit code is read only after this wait.
  EXPECT_EQ(W_OK, W_ThreadWait(thread, W_INFINITE));
  EXPECT_EQ(W_OK, W_ThreadExitCode(thread, &code));
  EXPECT_EQ(7u, code);
  EXPECT_EQ(W_OK, W_ThreadClose(thread));
  W_EventClose(relay.go);
  W_EventClose(relay.done);
}

uint32_t TryLockAndUnlock(void* raw) {
  auto* relay = static_cast<Relay*>(raw);
  relay->result = W_MutexUnlock(relay->mutex);  // not the owner
  // The wait must be finite: the test holds the mutex while it waits for this thread, so
  // W_INFINITE would block both for good.
  const W_Result lock = W_MutexLock(relay->mutex, 30);
  return static_cast<uint32_t>(lock);
}

TEST(Sync, MutexBelongsToItsThreadAndCountsRecursion) {
  // Created with 1, the mutex already belongs to this thread. The lock below raises its count to
  // 2, so two unlocks succeed and the third returns W_ERR_NOTDONE.
  const W_Handle mutex = W_MutexCreate(1);
  ASSERT_NE(0u, mutex);
  ASSERT_EQ(W_OK, W_MutexLock(mutex, 0));  // the owner locks again
  Relay relay{0, 0, mutex, W_OK};
  const W_Handle thread = W_ThreadCreate(TryLockAndUnlock, &relay);
  ASSERT_NE(0u, thread);
  ASSERT_EQ(W_OK, W_ThreadWait(thread, W_INFINITE));
  uint32_t lockResult = 0;
  ASSERT_EQ(W_OK, W_ThreadExitCode(thread, &lockResult));
  // The result started as W_OK, so this value can only come from the thread, whose end was awaited
  // before the read.
  EXPECT_EQ(W_ERR_NOTDONE, relay.result);
  EXPECT_EQ(static_cast<uint32_t>(W_ERR_TIMEOUT), lockResult);
  W_ThreadClose(thread);
  EXPECT_EQ(W_OK, W_MutexUnlock(mutex));
  EXPECT_EQ(W_OK, W_MutexUnlock(mutex));
  EXPECT_EQ(W_ERR_NOTDONE, W_MutexUnlock(mutex));
  EXPECT_EQ(W_OK, W_MutexClose(mutex));
}

// Returns while still holding the mutex, which is what leaves it abandoned.
uint32_t LockAndEnd(void* raw) {
  return static_cast<uint32_t>(W_MutexLock(static_cast<Relay*>(raw)->mutex, W_INFINITE));
}

TEST(Sync, MutexOfAnEndedOwnerIsAbandonedThenUsable) {
  Relay relay{0, 0, W_MutexCreate(0), W_OK};
  const W_Handle thread = W_ThreadCreate(LockAndEnd, &relay);
  ASSERT_NE(0u, thread);
  ASSERT_EQ(W_OK, W_ThreadWait(thread, W_INFINITE));
  W_ThreadClose(thread);
  // The first lock after the owner's end reports the abandonment but owns the mutex.
  EXPECT_EQ(W_ERR_NOTDONE, W_MutexLock(relay.mutex, 1000));
  // This unlock succeeds only because the failing lock above took ownership. The next lock returns
  // W_OK, so the abandonment is reported once.
  EXPECT_EQ(W_OK, W_MutexUnlock(relay.mutex));
  EXPECT_EQ(W_OK, W_MutexLock(relay.mutex, 0));
  EXPECT_EQ(W_OK, W_MutexUnlock(relay.mutex));
  W_MutexClose(relay.mutex);
}

struct Counter {
  W_Handle mutex;
  int value;  // guarded by mutex only
};

uint32_t CountUnderMutex(void* raw) {
  auto* counter = static_cast<Counter*>(raw);
  for (int i = 0; i < 2000; ++i) {
    if (W_MutexLock(counter->mutex, W_INFINITE) != W_OK) return 1;
    // Read and write are separate steps, so two threads inside at once could both store the same
    // sum and lose a count.
    const int seen = counter->value;
    counter->value = seen + 1;
    if (W_MutexUnlock(counter->mutex) != W_OK) return 1;
  }
  return 0;
}

TEST(Sync, MutexExcludesOtherThreads) {
  Counter counter{W_MutexCreate(0), 0};
  W_Handle threads[4];
  for (auto& t : threads) t = W_ThreadCreate(CountUnderMutex, &counter);
  for (auto t : threads) {
    ASSERT_EQ(W_OK, W_ThreadWait(t, W_INFINITE));
    // Starts at the failure value, so a call that leaves it unwritten cannot pass for success.
    uint32_t code = 1;
    EXPECT_EQ(W_OK, W_ThreadExitCode(t, &code));
    EXPECT_EQ(0u, code);
    W_ThreadClose(t);
  }
  // Four threads adding 2000 each give 8000; a lost update would make it less.
  EXPECT_EQ(8000, counter.value);
  W_MutexClose(counter.mutex);
}

}  // namespace
