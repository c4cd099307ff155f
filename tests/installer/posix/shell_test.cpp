// The native shell: Windows programs of the machine go through Wine's loader, documents and web
// addresses to xdg-open; without either the call fails and runs nothing. Stand-ins for the two
// tools record how they were called.
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/installer/inst_fixture.h"
#include "platform/w_shell.h"

namespace {

class NativeShell : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    bin_ = scratch_ + "/bin";
    ASSERT_EQ(mkdir(bin_.c_str(), 0755), 0);
  }
  void TearDown() override {
    kvtest::SetEnv("PATH", savedPath_);
    kvtest::UnsetEnv("WINELOADER");
    InstallerTest::TearDown();
  }
  // An executable script that writes its arguments and its current directory to `record`.
  std::string Recorder(const std::string& name, const std::string& record) const {
    const std::string path = bin_ + "/" + name;
    kvtest::WriteFile(path, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record + ".part'\npwd >> '" + record +
                                ".part'\nmv '" + record + ".part' '" + record + "'\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  static std::string WaitForContent(const std::string& hostPath) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!kvtest::FileExists(hostPath) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return kvtest::ReadFile(hostPath);
  }
  void MakeFile(const char* windowsPath, const std::string& bytes) const {
    const W_Handle file = W_FileCreate(windowsPath);
    ASSERT_NE(file, 0u);
    ASSERT_EQ(W_FileWrite(file, bytes.data(), static_cast<uint32_t>(bytes.size())), W_OK);
    W_FileClose(file);
  }

  std::string savedPath_;
  std::string bin_;
};

TEST_F(NativeShell, DocumentsAndAddressesGoToTheDesktopOpener) {
  const std::string record = scratch_ + "/opened";
  Recorder("xdg-open", record);
  kvtest::SetEnv("PATH", bin_ + ":/usr/bin:/bin");
  ASSERT_EQ(W_DirCreate("C:\\Docs", nullptr), W_OK);
  MakeFile("C:\\Docs\\Readme.txt", "read me");
  const struct {
    const char* target;
    std::string passed;  // what the opener gets; empty: the call fails and nothing is opened
  } cases[] = {
      {"http://www.korvanta.invalid/news?a=1&b=2", "http://www.korvanta.invalid/news?a=1&b=2"},
      {"mailto:support@korvanta.invalid", "mailto:support@korvanta.invalid"},
      {"C:\\docs\\README.TXT", scratch_ + "/machine/drive_c/Docs/Readme.txt"},
      {"C:\\Docs\\Missing.txt", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::remove(record.c_str());
    const W_Result result = W_ShellOpen(c.target, W_SHOW_MAXIMIZED);
    if (c.passed.empty()) {
      EXPECT_NE(result, W_OK) << c.target;
      continue;
    }
    ASSERT_EQ(result, W_OK) << c.target;
    EXPECT_EQ(WaitForContent(record).substr(0, c.passed.size() + 1), c.passed + "|") << c.target;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(kvtest::FileExists(record));  // the failing ones ran nothing

  kvtest::SetEnv("PATH", scratch_ + "/nothing-here");
  EXPECT_EQ(W_ShellOpen("http://www.korvanta.invalid/", W_SHOW_MAXIMIZED), W_ERR_GENERAL);
}

TEST_F(NativeShell, WindowsProgramsRunThroughWinesLoaderOrNotAtAll) {
  const std::string record = scratch_ + "/loaded";
  ASSERT_EQ(W_DirCreate("C:\\Extras", nullptr), W_OK);
  MakeFile("C:\\Extras\\Tool.exe", std::string("MZ\x90\0", 4) + "a Windows program");

  kvtest::SetEnv("WINELOADER", Recorder("wine", record));
  const W_Handle process = W_ProgramStart("C:\\extras\\TOOL.EXE", "C:\\Extras\\");
  ASSERT_NE(process, 0u);
  W_Result waited = W_ERR_TIMEOUT;
  for (int i = 0; i < 200 && waited == W_ERR_TIMEOUT; ++i) waited = W_ProgramWait(process, 100);
  EXPECT_EQ(waited, W_OK);
  EXPECT_EQ(W_ProgramWait(process, 0), W_OK);  // an ended program stays ended
  W_ProgramClose(process);
  EXPECT_EQ(W_ProgramWait(process, 0), W_ERR_GENERAL);  // a closed handle is refused
  const std::string drive = scratch_ + "/machine/drive_c/Extras";
  EXPECT_EQ(kvtest::ReadFile(record), drive + "/Tool.exe|" + drive + "\n");

  // Without Wine the launch fails cleanly, also through the installer.
  kvtest::SetEnv("WINELOADER", scratch_ + "/no-wine");
  EXPECT_EQ(W_ProgramStart("C:\\Extras\\Tool.exe", nullptr), 0u);
  MountArchive({{"Extras\\" + mark_ + ".EXE", std::string("MZ\x90\0", 4)}});
  EXPECT_EQ(INST_RunProgram(("Extras\\" + mark_ + ".EXE").c_str(), nullptr), 0);

  // Neither a missing program nor a missing directory starts anything.
  kvtest::SetEnv("WINELOADER", bin_ + "/wine");
  EXPECT_EQ(W_ProgramStart("C:\\Extras\\None.exe", nullptr), 0u);
  EXPECT_EQ(W_ProgramStart("C:\\Extras\\Tool.exe", "C:\\NoSuchDir"), 0u);
}

// A Windows program runs in the machine's own Wine prefix, whose C: is the machine's drive_c:
// never in the prefix the environment names, never in the user's ~/.wine.
TEST_F(NativeShell, WindowsProgramsRunInTheMachinesWinePrefix) {
  const std::string home = scratch_ + "/home";
  ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  const char* savedHome = std::getenv("HOME");
  const std::string oldHome = savedHome ? savedHome : "";
  kvtest::SetEnv("HOME", home);
  kvtest::SetEnv("WINEPREFIX", scratch_ + "/the-users-prefix");
  const std::string record = scratch_ + "/prefix";
  const std::string wine = bin_ + "/wine";
  kvtest::WriteFile(wine, "#!/bin/sh\n{ echo \"$WINEPREFIX\"; readlink -f \"$WINEPREFIX/dosdevices/c:\"; "
                          "readlink \"$WINEPREFIX/dosdevices/z:\"; } > '" + record + ".part'\nmv '" + record +
                          ".part' '" + record + "'\n");
  chmod(wine.c_str(), 0755);
  kvtest::SetEnv("WINELOADER", wine);
  ASSERT_EQ(W_DirCreate("C:\\Extras", nullptr), W_OK);
  MakeFile("C:\\Extras\\Tool.exe", std::string("MZ\x90\0", 4) + "a Windows program");

  const std::string machine = scratch_ + "/machine";
  for (int run = 0; run < 2; ++run) {  // made on the first start, the same on the next
    kvtest::RemoveTree(record);
    const W_Handle process = W_ProgramStart("C:\\Extras\\Tool.exe", nullptr);
    ASSERT_NE(process, 0u);
    W_Result waited = W_ERR_TIMEOUT;
    for (int i = 0; i < 200 && waited == W_ERR_TIMEOUT; ++i) waited = W_ProgramWait(process, 100);
    W_ProgramClose(process);
    EXPECT_EQ(WaitForContent(record), machine + "/wine\n" + machine + "/drive_c\n/\n") << run;
  }
  EXPECT_FALSE(kvtest::FileExists(home + "/.wine"));
  EXPECT_FALSE(kvtest::FileExists(scratch_ + "/the-users-prefix"));
  kvtest::UnsetEnv("WINEPREFIX");
  if (savedHome) kvtest::SetEnv("HOME", oldHome);
}

TEST_F(NativeShell, AWaitEndsAfterItsTimeWhileTheProgramRuns) {
  ASSERT_EQ(W_DirCreate("C:\\Extras", nullptr), W_OK);
  MakeFile("C:\\Extras\\slow.sh", "#!/bin/sh\nsleep 1\n");
  const W_Handle process = W_ProgramStart("C:\\Extras\\slow.sh", nullptr);
  ASSERT_NE(process, 0u);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(W_ProgramWait(process, 100), W_ERR_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  W_Result waited = W_ERR_TIMEOUT;
  for (int i = 0; i < 200 && waited == W_ERR_TIMEOUT; ++i) waited = W_ProgramWait(process, 100);
  EXPECT_EQ(waited, W_OK);
  W_ProgramClose(process);
}

}  // namespace
