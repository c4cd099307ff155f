// Runs the real program as a child process on a clean machine folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  int RunSetup(const std::vector<std::string>& args = {}) {
    return kvtest::ExitCodeOf(kvtest::RunProcess(KV_SETUP_EXE, args));
  }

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

// The first instance is what a second start is about, whatever its command line says; a bad
// option is reported only when no instance runs.
TEST_F(SetupProcess, ASecondInstanceIsRefusedWhateverItsCommandLine) {
  const std::vector<std::vector<std::string>> lines = {{"/FROBNICATE"}, {"/DIR=relative"}, {"/SILENT", "/LANG=XYZ", "/X"}};
  const W_Handle first = W_NamedMutexCreate("KV_INSTALLER", nullptr);
  ASSERT_NE(0u, first);
  for (const auto& args : lines) {
    SCOPED_TRACE(args[0]);
    kvtest::WriteFile(messages_, "");
    const int code = RunSetup(args);
    EXPECT_TRUE(code == kvtest::ExitCodeOf(-1) || code == 1) << code;
    const std::string said = kvtest::ReadFile(messages_);
    EXPECT_NE(said.find("Program already running"), std::string::npos) << said;
  }
  W_MutexClose(first);
  kvtest::WriteFile(messages_, "");
  EXPECT_EQ(6, RunSetup({"/FROBNICATE"}));
  EXPECT_NE(kvtest::ReadFile(messages_).find("FROBNICATE"), std::string::npos) << kvtest::ReadFile(messages_);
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
