// Step marker and crash record: the filter called directly, and real crashes of a child process.
#include <string>
#include <vector>

#include "crash_fixture.h"
#include "platform/w_crash.h"
#include "platform/w_sync.h"

namespace {

using CrashTest = CrashRecordTest;

// The expected length is 10 characters of date, 3 blanks and 8 of time, 21 in all without the
// terminator. Single-digit fields are padded with a zero, so month 3 becomes "03" and hour 7
// becomes "07".
TEST(CrashTime, FormatHasThreeBlanksBetweenDateAndTime) {
  char text[64];
  const W_SystemTime time{2004, 3, 5, 5, 7, 8, 9, 0};
  EXPECT_EQ(21, APP_iFormatCrashTime(text, sizeof text, time));
  EXPECT_STREQ("2004-03-05   07:08:09", text);
}

// A new mark replaces the one before it, so only the latest step can reach the record. A step of
// 300 characters is kept as its first 199 rather than refused.
TEST(StepMarker, KeepsTheLastStepCutAt199Characters) {
  APP_MarkStep("BF_Exit()");
  APP_MarkStep("Deleting file list");
  EXPECT_STREQ("Deleting file list", APP_LastStep());
  const std::string longText(300, 's');
  APP_MarkStep(longText.c_str());
  EXPECT_EQ(std::string(199, 's'), APP_LastStep());
}

TEST_F(CrashTest, FilterWritesTheRecordAndClosesTheInstanceMutex) {
  int existed = 1;
  const W_Handle mutex = W_NamedMutexCreate(MutexName().c_str(), &existed);
  ASSERT_NE(0u, mutex);
  ASSERT_EQ(0, existed);
  // The filter closes the mutex handed over here, so the handle must be set before the filter runs
  // and is dead afterwards.
  APP_SetCrashMutex(mutex);
  APP_MarkStep("Deleting file list");
  const W_CrashInfo info{W_EXCEPTION_ACCESS_VIOLATION};
  EXPECT_EQ(1, APP_CrashFilter(&info));
  // The mutex is gone: closing it again fails, and a new instance creates it afresh.
  EXPECT_EQ(W_ERR_NOTDONE, W_MutexClose(mutex));
  const W_Handle next = W_NamedMutexCreate(MutexName().c_str(), &existed);
  EXPECT_EQ(0, existed);
  W_MutexClose(next);
  Record record;
  ASSERT_TRUE(ReadRecord(&record));
  EXPECT_EQ("Deleting file list", record.message);
  EXPECT_TRUE(LooksLikeTime(record.time)) << record.time;
  EXPECT_EQ(W_EXCEPTION_ACCESS_VIOLATION, record.code);
}

TEST_F(CrashTest, WithoutAKeyTheFilterStillClosesTheMutex) {
  const W_Handle mutex = W_NamedMutexCreate(MutexName().c_str(), nullptr);
  ASSERT_NE(0u, mutex);
  APP_SetCrashMutex(mutex);
  // A registry key name may have at most 255 characters, so this 300-character part makes the key
  // impossible to create. The filter must still return 1 and release the mutex.
  const std::string unusable = testKey_ + "\\" + std::string(300, 'k');
  APP_iSetCrashKey(unusable.c_str());
  const W_CrashInfo info{W_EXCEPTION_INT_DIVIDE_BY_ZERO};
  EXPECT_EQ(1, APP_CrashFilter(&info));
  EXPECT_EQ(W_ERR_NOTDONE, W_MutexClose(mutex));
  EXPECT_EQ(0u, W_RegOpenKey(testKey_.c_str()));
}

// One run of the child: the steps it marks before faulting, and the message its record must then
// hold, which is the last step with blanks restored.
struct ChildCase {
  const char* what;
  std::vector<std::string> steps;  // blanks written as '_' on the command line
  const char* message;
};

TEST_F(CrashTest, ChildThatFaultsLeavesItsRecord) {
  // With no step marked, the record is still written, but its message is empty.
  const ChildCase cases[] = {
      {"before the first step", {}, ""},
      {"during shutdown", {"Start", "BF_Exit()", "Deleting_file_list"}, "Deleting file list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRecordAfter(KV_PLATFORM_CHILD, "crash", c.steps, c.message, W_EXCEPTION_ACCESS_VIOLATION,
                      11);
  }
}

TEST_F(CrashTest, AccessViolationOnAnyThreadLeavesTheRecordInEveryBuild) {
  const struct {
    const char* mode;
    uint32_t code;
  } faults[] = {
      {"crash", W_EXCEPTION_ACCESS_VIOLATION},
      {"crash-thread", W_EXCEPTION_ACCESS_VIOLATION},
  };
  // Every child program is run with both faults, so a fault on a second thread must leave the same
  // message and code as one on the main thread.
  for (const std::string& program : PlatformChildren()) {
    for (const auto& f : faults) {
      SCOPED_TRACE(program + " " + f.mode);
      ExpectRecordAfter(program, f.mode, {"Start", "Deleting_file_list"}, "Deleting file list",
                        f.code, 11);
    }
  }
}

// The child must exit with 0 and leave no key behind: installing the filter and marking a step
// write nothing to the registry by themselves.
TEST_F(CrashTest, NormalRunWithTheFilterLeavesNoRecord) {
  EXPECT_EQ(0, kvtest::RunProcess(KV_PLATFORM_CHILD, {"clean", testKey_, MutexName(), "Start"}));
  EXPECT_EQ(0u, W_RegOpenKey(testKey_.c_str()));
}

}  // namespace
