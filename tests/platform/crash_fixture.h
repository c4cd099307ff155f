// A machine with the crash record pointed at the test's own key, and a check of the record a
// crashing child process leaves.
#pragma once

#include <string>
#include <vector>

#include "machine_fixture.h"
#include "platform/w_crash.h"
#include "platform/w_sync.h"

class CrashRecordTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    APP_iSetCrashKey(testKey_.c_str());
  }
  void TearDown() override {
    APP_iSetCrashKey(nullptr);
    APP_SetCrashMutex(0);
    MachineTest::TearDown();
  }
  struct Record {
    std::string message;
    std::string time;
    uint32_t code = 0;
  };
  bool ReadRecord(Record* record) {
    const W_Handle key = W_RegOpenKey(testKey_.c_str());
    if (!key) return false;
    char text[256] = {};
    bool ok = W_RegGetValue(key, "Message", text, sizeof text) == W_OK;
    record->message = text;
    ok = ok && W_RegGetValue(key, "Exception time", text, sizeof text) == W_OK;
    record->time = text;
    ok = ok && W_RegGetValue(key, "Exception code", &record->code, 4) == W_OK;
    W_RegCloseKey(key);
    return ok;
  }
  // "YYYY-MM-DD   hh:mm:ss" with digits where digits belong.
  static bool LooksLikeTime(const std::string& t) {
    const std::string shape = "dddd-dd-dd   dd:dd:dd";
    if (t.size() != shape.size()) return false;
    for (size_t i = 0; i < t.size(); ++i)
      if (shape[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != shape[i]) return false;
    return true;
  }
  std::string MutexName() const { return "KV_CrashTest_" + testKey_.substr(testKey_.rfind('\\') + 1); }

  // Runs the child in a crash mode after marking the steps, and checks that it ended by the
  // fault and left the whole record, and that the program can start again at once.
  void ExpectRecordAfter(const std::string& program, const std::string& mode,
                         const std::vector<std::string>& steps, const std::string& message,
                         uint32_t exceptionCode, int signal) {
    W_RegDeleteTree(testKey_.c_str());
    std::vector<std::string> args = {mode, testKey_, MutexName()};
    args.insert(args.end(), steps.begin(), steps.end());
    const int code = kvtest::RunProcess(program, args);
    // Windows ends the process with the exception code; POSIX by the signal (128 + its number).
    EXPECT_TRUE(static_cast<uint32_t>(code) == exceptionCode || code == 128 + signal) << code;
    Record record;
    ASSERT_TRUE(ReadRecord(&record));
    EXPECT_EQ(message, record.message);
    EXPECT_TRUE(LooksLikeTime(record.time)) << record.time;
    EXPECT_EQ(exceptionCode, record.code);
    int existed = 1;
    const W_Handle mutex = W_NamedMutexCreate(MutexName().c_str(), &existed);
    EXPECT_EQ(0, existed);
    W_MutexClose(mutex);
  }
};
