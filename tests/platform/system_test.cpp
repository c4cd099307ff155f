// Version, system folders, local time, usable processors, restart deletion and address-space
// reservation.
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include "machine_fixture.h"
#include "platform/w_file.h"
#include "platform/w_registry.h"
#include "platform/w_system.h"

namespace {

using SystemTest = MachineTest;

TEST(System, VersionIsOfTheNtFamily) {
  W_VersionInfo info{};
  ASSERT_EQ(W_OK, W_GetVersion(&info));
  EXPECT_EQ(W_PLATFORM_NT, info.platformId);
  EXPECT_GE(info.major, 5u);
  // A null target is answered with an error instead of being written to.
  EXPECT_EQ(W_ERR_GENERAL, W_GetVersion(nullptr));
}

TEST_F(SystemTest, TemporaryAndSystemDirectoriesExist) {
  char temp[W_MAX_PATH];
  const int length = W_GetTempPath(temp, sizeof temp);
  ASSERT_GT(length, 3);
  // The returned length leaves out the final NUL, so length - 1 is the last character. The
  // temporary path ends in a backslash, while the system directory below must not.
  EXPECT_EQ('\\', temp[length - 1]);
  EXPECT_TRUE(W_GetFileAttributes(temp) & W_ATTR_DIRECTORY);
  // The path was just shown to be longer than 3 characters, so it cannot fit here, and the call
  // returns 0 instead of a cut path.
  char small[3];
  EXPECT_EQ(0, W_GetTempPath(small, sizeof small));
  char system[W_MAX_PATH];
  ASSERT_GT(W_GetSystemDirectory(system, sizeof system), 3);
  EXPECT_NE('\\', system[std::strlen(system) - 1]);
  EXPECT_TRUE(W_GetFileAttributes(system) & W_ATTR_DIRECTORY);
  EXPECT_EQ(':', system[1]);
}

// The copy scales its lanes to this: a process held to one processor must not start one a core.
TEST(System, UsableProcessorsFollowTheAffinity) {
  const unsigned all = W_UsableProcessors();
  ASSERT_GE(all, 1u);
#ifdef _WIN32
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  // Keeps only the lowest set bit: for a mask of 1100, ~process + 1 ends in 0100, and the AND
  // gives 0100. That processor is already allowed to the process.
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process & (~process + 1)));
  EXPECT_EQ(1u, W_UsableProcessors());
  // The mask belongs to the whole process, so leaving it narrowed would hold later tests to one
  // processor.
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
#else
  cpu_set_t before;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof before, &before));
  // Processor 0 may not be allowed: with a set of 4 to 7, the search stops at 4.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
  EXPECT_EQ(1u, W_UsableProcessors());
  ASSERT_EQ(0, sched_setaffinity(0, sizeof before, &before));
#endif
  // The count must rise again with the restored affinity, so an answer remembered from the
  // narrowed state would fail here.
  EXPECT_EQ(all, W_UsableProcessors());
}

TEST(System, LocalTimeIsACalendarTime) {
  // Zeroed first, so a call that fills in nothing fails on year, month and day.
  W_SystemTime now{};
  W_GetLocalTime(&now);
  EXPECT_GE(now.year, 2020);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.dayOfWeek, 6);
  EXPECT_LE(now.milliseconds, 999);
}

TEST(System, ReservedSpaceIsCommittedInSteps) {
  constexpr size_t kReserve = 64u << 20;
  // 0x8000 is 32768 bytes, so the 64 MiB reservation holds 2048 steps, of which the loop commits
  // the first four.
  constexpr size_t kStep = 0x8000;
  auto* base = static_cast<unsigned char*>(W_ReserveMemory(kReserve));
  ASSERT_NE(nullptr, base);
  for (size_t used = 0; used < 4 * kStep; used += kStep) {
    ASSERT_EQ(W_OK, W_CommitMemory(base + used, kStep));
    // Fresh memory must read as zero at both ends of the step; the fill that follows gives the
    // later repeated commit something to preserve.
    EXPECT_EQ(0, base[used]);
    EXPECT_EQ(0, base[used + kStep - 1]);
    std::memset(base + used, 0xAB, kStep);
  }
  // Committing again keeps what is there.
  ASSERT_EQ(W_OK, W_CommitMemory(base, kStep));
  EXPECT_EQ(0xAB, base[kStep - 1]);
  // The last step of the reservation.
  ASSERT_EQ(W_OK, W_CommitMemory(base + kReserve - kStep, kStep));
  // Touches the very last reserved byte, although the steps between the fourth and the last were
  // never committed.
  base[kReserve - 1] = 1;
  W_ReleaseMemory(base, kReserve);
  EXPECT_EQ(W_ERR_MEMORY, W_CommitMemory(nullptr, kStep));
}

TEST_F(SystemTest, RestartDeletionIsRecordedWhereWindowsKeepsIt) {
  const std::string file = Path("later.tmp");
  ASSERT_EQ(W_OK, W_DeleteAtRestart(file.c_str()));
  // Nothing is deleted now.
  const W_Handle key =
      W_RegOpenKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
  ASSERT_NE(0u, key);
  uint32_t size = 0;
  // The size is asked first so that the buffer holds the whole value, whatever other entries it
  // has.
  ASSERT_EQ(W_OK, W_RegGetValueSize(key, "PendingFileRenameOperations", &size));
  std::vector<char> data(size);
  ASSERT_EQ(W_OK, W_RegGetValue(key, "PendingFileRenameOperations", data.data(), size));
  W_RegCloseKey(key);
  // Pairs of NUL-terminated names: the file, then an empty new name.
  const std::string entry = "\\??\\" + file + std::string(2, '\0');
  // Both sides are std::string objects with explicit lengths, so the search compares the embedded
  // NULs too; a C string would stop at the first one. Searching allows for other entries around
  // this one.
  EXPECT_NE(std::string::npos, std::string(data.begin(), data.end()).find(entry));
  EXPECT_EQ(W_ERR_GENERAL, W_DeleteAtRestart(nullptr));
}

}  // namespace
