// Program launch: a program copied out of an archive into the temporary directory, started there
// and waited for, with the host window's queue drained while it runs.
#include <chrono>
#include <string>
#include <thread>

#include "inst_fixture.h"

namespace {

struct DrainCounter {
  int calls = 0;
  int closeAt = 0;  // the call that reports the window closed; 0 never
};

int CountDrain(void* context) {
  auto* counter = static_cast<DrainCounter*>(context);
  ++counter->calls;
  return counter->closeAt && counter->calls >= counter->closeAt ? 1 : 0;
}

class Launch : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    INST_SetMessageDrain(CountDrain, &drain_);
  }
  void TearDown() override {
    INST_SetMessageDrain(nullptr, nullptr);
    for (const char* suffix : {".RAN", ".DONE", ".RELEASE"}) W_FileDelete((temp_ + mark_ + suffix).c_str());
    InstallerTest::TearDown();
  }
  bool WaitFor(const std::string& path, int seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!Exists(path)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  DrainCounter drain_;
};

TEST_F(Launch, AProgramIsCopiedStartedInTheTemporaryDirectoryAndWaitedFor) {
  const std::string program = "Extras\\" + mark_ + ".EXE";
  MountArchive({{program, ProgramBytes()}, {"Extras\\" + mark_ + ".DAT", "not copied"}});
  ASSERT_EQ(INST_RunProgram(program.c_str(), nullptr), 1);
  // It has ended when the launcher returns: what it leaves is there, in its current directory.
  EXPECT_TRUE(Exists(temp_ + mark_ + ".RAN"));
  EXPECT_GE(drain_.calls, 1);
  EXPECT_TRUE(Exists(temp_ + mark_ + ".EXE"));
  EXPECT_FALSE(Exists(temp_ + mark_ + ".DAT"));
  EXPECT_EQ(TempFileCount(), 1u);
  INST_FreeTempFileList();
  EXPECT_FALSE(Exists(temp_ + mark_ + ".EXE"));
}

TEST_F(Launch, WithADirectoryEveryFileOfItIsCopiedFlatAndTheNamedOneStarted) {
  const std::string dir = "Extras\\" + mark_;
  // Found names come upper-cased; the program name is compared upper-cased.
  const std::string program = dir + "\\" + mark_ + ".exe";
  MountArchive({{dir + "\\" + mark_ + ".EXE", ProgramBytes()},
                {dir + "\\" + mark_ + ".CFG", "settings"},
                {dir + "\\" + mark_ + "A.DAT", "more"},
                {dir + "\\SUB\\" + mark_ + "B.DAT", "below"}});
  ASSERT_EQ(INST_RunProgram(program.c_str(), dir.c_str()), 1);
  EXPECT_TRUE(Exists(temp_ + mark_ + ".RAN"));
  EXPECT_EQ(Content(temp_ + mark_ + ".CFG"), "settings");
  EXPECT_EQ(Content(temp_ + mark_ + "A.DAT"), "more");
  EXPECT_FALSE(Exists(temp_ + mark_ + "B.DAT"));  // not the subdirectories
  EXPECT_EQ(TempFileCount(), 3u);
}

TEST_F(Launch, NothingStartsWhenTheProgramIsMissing) {
  const std::string dir = "Extras\\" + mark_;
  MountArchive({{dir + "\\" + mark_ + ".CFG", "settings"}});
  const struct {
    std::string program;
    const char* directory;
  } cases[] = {
      {dir + "\\" + mark_ + ".EXE", nullptr},
      {dir + "\\" + mark_ + ".EXE", dir.c_str()},  // the directory's files are copied all the same
      {"", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(INST_RunProgram(c.program.c_str(), c.directory), 0) << c.program;
    EXPECT_FALSE(Exists(temp_ + mark_ + ".EXE"));
  }
  EXPECT_EQ(drain_.calls, 0);
  EXPECT_TRUE(Exists(temp_ + mark_ + ".CFG"));
}

// The installer window closed while the program runs: the wait ends at once, the program goes on.
TEST_F(Launch, AClosedWindowEndsTheWaitAndTheProgramKeepsRunning) {
  const std::string dir = "Extras\\" + mark_;
  const std::string program = dir + "\\" + mark_ + ".EXE";
  MountArchive({{program, ProgramBytes()}, {dir + "\\" + mark_ + ".HOLD", ""}});
  drain_.closeAt = 2;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(INST_RunProgram(program.c_str(), dir.c_str()), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(drain_.calls, 2);
  EXPECT_FALSE(Exists(temp_ + mark_ + ".DONE"));
  const W_Handle release = W_FileCreate((temp_ + mark_ + ".RELEASE").c_str());
  ASSERT_NE(release, 0u);
  W_FileClose(release);
  EXPECT_TRUE(WaitFor(temp_ + mark_ + ".DONE", 60));
  EXPECT_TRUE(WaitFor(temp_ + mark_ + ".RAN", 1));
}

}  // namespace
