// Shell links and the folders they go to: the same layout and the same link files on both
// backends (natively the machine's folders, under Wine its prefix).
#include <string>

#include "inst_fixture.h"
#include "installer/inst_internal.h"
#include "platform/w_shell.h"

namespace {

uint32_t Read32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

class Links : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    ASSERT_EQ(W_ComInit(), W_OK);
  }
  void TearDown() override {
    for (const std::string& path : made_) {
      W_FileDelete(path.c_str());
      W_DirRemove(path.c_str());
    }
    W_ComExit();
    InstallerTest::TearDown();
  }
  // Removed after the test, files before folders when given in that order.
  void Made(const std::string& path) { made_.push_back(path); }

  std::vector<std::string> made_;
};

TEST_F(Links, FoldersLieWhereTheSystemKeepsThem) {
  const struct {
    int folder;
    const char* prefix;
    const char* suffix;
  } cases[] = {
      {W_FOLDER_DESKTOP, "C:\\users\\", "\\Desktop"},
      {W_FOLDER_PROGRAMS, "C:\\users\\", "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {W_FOLDER_PROGRAM_FILES, "C:\\Program Files", ""},
  };
  for (const auto& c : cases) {
    char path[W_MAX_PATH];
    ASSERT_GT(W_GetSpecialFolder(c.folder, path, sizeof path), 0) << c.folder;
    const std::string p = path;
    EXPECT_EQ(p.rfind(c.prefix, 0), 0u) << p;
    EXPECT_EQ(p.compare(p.size() - std::string(c.suffix).size(), std::string::npos, c.suffix), 0) << p;
    EXPECT_NE(W_GetFileAttributes(path) & W_ATTR_DIRECTORY, 0u) << p;
    EXPECT_EQ(W_GetSpecialFolder(c.folder, path, 4), 0);  // does not fit
  }
  char path[W_MAX_PATH];
  EXPECT_EQ(INST_DefaultProgramFiles(path, sizeof path), 1);
  EXPECT_STREQ(path, "C:\\Program Files");
}

TEST_F(Links, ProgramFilesFallsBackToTheSystemDrive) {
  const struct {
    const char* system;
    const char* expected;
  } cases[] = {
      {"C:\\WINDOWS\\SYSTEM", "C:\\Program Files"},
      {"D:\\WINNT\\system32", "D:\\Program Files"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    char out[W_MAX_PATH] = "";
    EXPECT_EQ(INST_iProgramFilesOn(c.system, out, sizeof out), c.expected ? 1 : 0) << c.system;
    if (c.expected) {
      EXPECT_STREQ(out, c.expected);
    }
  }
  char small[8];
  EXPECT_EQ(INST_iProgramFilesOn("C:\\WINDOWS", small, sizeof small), 0);
}

// The file is a shell link whatever backend wrote it: its header, the flags of the texts given,
// the icon index.
TEST_F(Links, DesktopAndStartMenuLinksAreShellLinkFiles) {
  const std::string target = "C:\\Games\\" + mark_ + "\\Korvanta.exe";
  const std::string name = mark_ + ".lnk";
  char desktop[W_MAX_PATH];
  ASSERT_EQ(INST_DesktopPath(name.c_str(), desktop, sizeof desktop), 1);
  char folder[W_MAX_PATH];
  ASSERT_GT(W_GetSpecialFolder(W_FOLDER_DESKTOP, folder, sizeof folder), 0);
  EXPECT_EQ(std::string(desktop), std::string(folder) + "\\" + name);
  Made(desktop);
  ASSERT_EQ(INST_DesktopLink(name.c_str(), target.c_str(), "Play Korvanta", "C:\\Games", target.c_str(), 2,
                             "-window"),
            1);
  const std::string bytes = Content(desktop);
  ASSERT_GE(bytes.size(), 0x4Cu);
  EXPECT_EQ(Read32(bytes, 0), 0x4Cu);
  EXPECT_EQ(bytes.substr(4, 16), std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16));
  const uint32_t flags = Read32(bytes, 0x14);
  EXPECT_EQ(flags & 0x74, 0x74u);  // name, working directory, arguments, icon location
  EXPECT_EQ(Read32(bytes, 0x38), 2u);

  char programs[W_MAX_PATH];
  const std::string group = mark_ + " Korvanta";
  ASSERT_EQ(INST_ProgramsPath(group.c_str(), programs, sizeof programs), 1);
  Made(std::string(programs) + "\\" + name);
  Made(std::string(programs) + "\\Readme.lnk");
  Made(programs);
  // The first link makes the folder, the second goes into the existing one.
  ASSERT_EQ(INST_ProgramsLink(name.c_str(), group.c_str(), target.c_str(), nullptr, nullptr, nullptr, 0, nullptr), 1);
  EXPECT_NE(W_GetFileAttributes(programs) & W_ATTR_DIRECTORY, 0u);
  ASSERT_EQ(INST_ProgramsLink("Readme.lnk", group.c_str(), "C:\\Games\\readme.txt", "Read me", nullptr, nullptr, 0,
                              nullptr),
            1);
  const std::string bare = Content(std::string(programs) + "\\" + name);
  ASSERT_GE(bare.size(), 0x4Cu);
  EXPECT_EQ(Read32(bare, 0x14) & 0x74, 0u);  // no optional texts
  EXPECT_EQ(Read32(Content(std::string(programs) + "\\Readme.lnk"), 0x14) & 0x74, 0x04u);
}

TEST_F(Links, LinksThatCannotBeWrittenFail) {
  const std::string missing = temp_ + mark_ + "\\none\\x.lnk";
  EXPECT_EQ(INST_CreateLink(missing.c_str(), "C:\\x.exe", nullptr, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_FALSE(Exists(missing));
  const std::string link = temp_ + mark_ + ".lnk";
  EXPECT_EQ(INST_CreateLink(link.c_str(), nullptr, nullptr, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_FALSE(Exists(link));
  // A Start-menu folder name that is taken by a file cannot hold the link.
  char programs[W_MAX_PATH];
  ASSERT_EQ(INST_ProgramsPath(mark_.c_str(), programs, sizeof programs), 1);
  const W_Handle file = W_FileCreate(programs);
  ASSERT_NE(file, 0u);
  W_FileClose(file);
  Made(programs);
  EXPECT_EQ(INST_ProgramsLink("x.lnk", mark_.c_str(), "C:\\x.exe", nullptr, nullptr, nullptr, 0, nullptr), 0);
}

}  // namespace
