// Runs the real program as a child process on a clean machine folder.
#include <gtest/gtest.h>

#include "kv_test_support.h"
#include "platform/w_sync.h"

namespace {

class SetupProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = kvtest::MakeScratchDir("app");
    ASSERT_FALSE(scratch_.empty());
    messages_ = scratch_ + "/messages.txt";
    kvtest::SetEnv("KV_MACHINE", scratch_ + "/machine");
    kvtest::SetEnv("KV_MESSAGE_LOG", messages_);
  }
  void TearDown() override {
    kvtest::UnsetEnv("KV_MESSAGE_LOG");
    kvtest::UnsetEnv("KV_MACHINE");
    kvtest::RemoveTree(scratch_);
  }
  int RunSetup() { return kvtest::ExitCodeOf(kvtest::RunProcess(KV_SETUP_EXE, {})); }

  std::string scratch_;
  std::string messages_;
};

TEST_F(SetupProcess, SecondInstanceWithoutWindowIsRefusedWithAMessage) {
  // This test process plays the first instance: it owns the program's mutex.
  int existed = 1;
  const W_Handle first = W_NamedMutexCreate("KV_INSTALLER", &existed);
  ASSERT_NE(0u, first);
  EXPECT_EQ(0, existed);
  EXPECT_EQ(kvtest::ExitCodeOf(-1), RunSetup());
  EXPECT_EQ("Error\tProgram already running\n", kvtest::ReadFile(messages_));
  W_MutexClose(first);
}

TEST_F(SetupProcess, RunsAgainOnceTheFirstInstanceHasGone) {
  const W_Handle first = W_NamedMutexCreate("KV_INSTALLER", nullptr);
  ASSERT_NE(0u, first);
  ASSERT_EQ(W_OK, W_MutexClose(first));
  // Past the instance check the start-up runs; beside the built program there is no data
  // archive, which is the first thing it says (a full run is the end-to-end tests' business).
  EXPECT_EQ(kvtest::ExitCodeOf(-1), RunSetup());
  EXPECT_EQ("Fatal error\tCannot load installer data file (setup.cbf)\n", kvtest::ReadFile(messages_));
}

}  // namespace
