// A clean machine per test: a scratch folder (as a Windows path of the running platform), a
// machine folder of its own on POSIX, and a registry key below SOFTWARE that only this test uses
// and that is deleted afterwards (under Wine the registry is Wine's real one).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kv_test_support.h"
#include "platform/w_file.h"
#include "platform/w_registry.h"

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = kvtest::MakeScratchDir("plat");
    ASSERT_FALSE(scratch_.empty());
    kvtest::SetEnv("KV_MACHINE", scratch_ + "/machine");
    // Below the scratch folder, beside the POSIX machine folder, so listings see only the test's.
    root_ = WindowsPath(scratch_) + "\\files\\";
    ASSERT_EQ(W_OK, W_DirCreate(root_.c_str(), nullptr));
    const size_t cut = scratch_.find_last_of("/\\");
    testKey_ = "SOFTWARE\\KV_PlatformTest\\" + scratch_.substr(cut + 1);
  }
  void TearDown() override {
    W_RegDeleteTree(testKey_.c_str());
    W_RegDeleteKey("SOFTWARE\\KV_PlatformTest");
    kvtest::UnsetEnv("KV_MACHINE");
    kvtest::RemoveTree(scratch_);
  }
  static std::string WindowsPath(const std::string& path) { return kvtest::WindowsPath(path); }
  std::string Path(const std::string& name) const { return root_ + name; }

  std::string scratch_;
  std::string root_;
  std::string testKey_;
};

// The platform tests' child process as the tests build it and, where that build has sanitizers,
// as the program ships without them.
inline std::vector<std::string> PlatformChildren() {
  std::vector<std::string> programs = {KV_PLATFORM_CHILD};
  if (programs[0] != KV_PLATFORM_CHILD_BASE) programs.push_back(KV_PLATFORM_CHILD_BASE);
  return programs;
}
