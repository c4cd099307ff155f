// What the POSIX backend's emulation of Windows costs in system calls where an installation makes
// thousands of files: a new file below a tree, written and closed, with its case-blind look-up and
// its share mode, in no more than ten. The calls are counted in a traced child (syscall_count.h).
#include <gtest/gtest.h>

#include <string>

#include "../machine_fixture.h"
#include "platform/w_file.h"
#include "platform/w_tree.h"
#include "syscall_count.h"

namespace {

using PosixCost = MachineTest;

constexpr int kFiles = 200;
constexpr double kCallsPerFile = 10;

TEST_F(PosixCost, ANewFileBelowATreeCostsAtMostTenSystemCalls) {
  W_Handle tree = 0;
  const char data[1024] = {};
  const auto prepare = [&] {
    tree = W_TreeOpen(root_.c_str());
    W_TreeMakeFolder(tree, "Data", nullptr);
    // The first file of a folder lists it once; its names are kept from then on.
    W_FileClose(W_TreeCreateFile(tree, "Data\\first.dat", 0));
  };
  const auto make = [&] {
    for (int i = 0; i < kFiles; ++i) {
      const W_Handle file = W_TreeCreateFile(tree, ("Data\\file" + std::to_string(i) + ".dat").c_str(), 0);
      if (!file || W_FileWrite(file, data, sizeof data) != W_OK || !W_FileClose(file)) _exit(3);
    }
  };
  const kvtest::SyscallCount count = kvtest::CountSyscalls(prepare, make);
  if (!count.traceable) GTEST_SKIP() << "this system lets no process trace another";
  ASSERT_TRUE(count.ok) << count.Describe();
  EXPECT_LE(double(count.total) / kFiles, kCallsPerFile) << count.Describe();
  // Each file is there, made by the child.
  const W_OwnedTree check(W_TreeOpen(root_.c_str()));
  for (int i = 0; i < kFiles; i += 50) {
    uint64_t size = 0;
    EXPECT_EQ(W_OK, W_TreeFileSize(check.get(), ("data\\FILE" + std::to_string(i) + ".DAT").c_str(), &size));
    EXPECT_EQ(sizeof data, size);
  }
}

}  // namespace
