// Shell links and the folders they go to: the same layout and the same link files on both
// backends (natively the machine's folders, under Wine its prefix).
#include <algorithm>
#include <string>
#include <vector>

#include "inst_fixture.h"
#include "installer/inst_internal.h"
#include "installer/inst_link_name.h"
#include "platform/w_shell.h"
#include "platform/w_string.h"
#include "platform/w_tree.h"

namespace {

// Builds a little-endian value from the highest byte down, so the bytes 4C 00 00 00 give 0x4C. The
// cast to uint8_t keeps a byte of 0x80 or more from being sign-extended into the bits above it.
// There is no length check: at + 3 has to lie inside the bytes.
uint32_t Read32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// Brackets each test with COM start and end, and removes the paths a test registered through Made
// while COM is still up.
class Links : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    ASSERT_EQ(W_ComInit(), W_OK);
  }
  void TearDown() override {
    // The list doesn't say which paths are files and which are folders, so both removals are tried
    // on each. Their results are ignored: a path that was registered but never made doesn't fail
    // the test.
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
    // rfind with position 0 can match only at the start, so this is a "starts with" test. The user
    // name between prefix and suffix is left open, as it differs between machines.
    EXPECT_EQ(p.rfind(c.prefix, 0), 0u) << p;
    EXPECT_EQ(p.compare(p.size() - std::string(c.suffix).size(), std::string::npos, c.suffix), 0) << p;
    EXPECT_NE(W_GetFileAttributes(path) & W_ATTR_DIRECTORY, 0u) << p;
    EXPECT_EQ(W_GetSpecialFolder(c.folder, path, 4), 0);  // does not fit
  }
  char path[W_MAX_PATH];
  // The table checks Program Files by its prefix alone, since its suffix is empty; the exact path
  // is pinned here.
  EXPECT_EQ(INST_DefaultProgramFiles(path, sizeof path), 1);
  EXPECT_STREQ(path, "C:\\Program Files");
}

TEST_F(Links, ProgramFilesFallsBackToTheSystemDrive) {
  // Only the drive of the system directory counts: D:\WINNT\system32 gives D:\Program Files.
  // Without a drive to take, as with the empty text, the call returns 0.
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
  // The result needs 16 characters and a terminator, so 8 bytes can't hold it and the call has to
  // fail.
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
  // Registered before the link is made, so that an ASSERT failing further down still leaves it to
  // TearDown.
  Made(desktop);
  ASSERT_EQ(INST_DesktopLink(name.c_str(), target.c_str(), "Play Korvanta", "C:\\Games", target.c_str(), 2,
                             "-window"),
            1);
  const std::string bytes = Content(desktop);
  // The header has to be complete before the reads at 0x14 and 0x38 below; its first field holds
  // its own size, 0x4C.
  ASSERT_GE(bytes.size(), 0x4Cu);
  EXPECT_EQ(Read32(bytes, 0), 0x4Cu);
  // The length 16 is passed explicitly because the bytes contain zeros, at which a plain C string
  // would end.
  EXPECT_EQ(bytes.substr(4, 16), std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16));
  const uint32_t flags = Read32(bytes, 0x14);
  // The mask is 0x04 name + 0x10 working directory + 0x20 arguments + 0x40 icon location. Other
  // flags, such as the one for a relative path (0x08), are left out of the comparison.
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
  // Only a description was given, so of the four masked flags just 0x04 is set.
  EXPECT_EQ(Read32(Content(std::string(programs) + "\\Readme.lnk"), 0x14) & 0x74, 0x04u);
}

TEST_F(Links, LinksThatCannotBeWrittenFail) {
  // The folder in this path doesn't exist. INST_CreateLink is expected to fail rather than make
  // it, unlike INST_ProgramsLink, which makes its group folder.
  const std::string missing = temp_ + mark_ + "\\none\\x.lnk";
  EXPECT_EQ(INST_CreateLink(missing.c_str(), "C:\\x.exe", nullptr, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_FALSE(Exists(missing));
  const std::string link = temp_ + mark_ + ".lnk";
  // A link without a target is refused, and no file may be left at its path.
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

TEST(LinkNames, CharactersWindowsRefusesInNamesAreReplaced) {
  // Each refused or control character becomes one underscore, so the length stays the same. Dots
  // and blanks are replaced only in the run at the end: "dots. and.." keeps its first dot. A
  // device name, in upper or lower case and judged by the part before the first dot, gets an
  // underscore in front; COM0 and CONSOLE are no device names and stay.
  const struct {
    const char16_t* text;
    const char16_t* name;
  } cases[] = {
      {u"L\u2019\u00e9diteur de niveaux", u"L\u2019\u00e9diteur de niveaux"},
      {u"\u0420\u0435\u0434\u0430\u043a\u0442\u043e\u0440 \u043a\u0430\u0440\u0442", u"\u0420\u0435\u0434\u0430\u043a\u0442\u043e\u0440 \u043a\u0430\u0440\u0442"},
      {u"Manuel de Brightwater: guide", u"Manuel de Brightwater_ guide"},
      {u"Halvorin Inc.", u"Halvorin Inc_"},
      {u"a\\b/c*d?e\"f<g>h|i", u"a_b_c_d_e_f_g_h_i"},
      {u"tab\tline\n", u"tab_line_"},
      {u"ends in blanks  ", u"ends in blanks__"},
      {u"dots. and..", u"dots. and__"},
      {u"..", u"__"},
      {u".hidden", u".hidden"},
      {u"CON", u"_CON"},
      {u"nul.txt", u"_nul.txt"},
      {u"Com1", u"_Com1"},
      {u"LPT9.x.y", u"_LPT9.x.y"},
      {u"COM0", u"COM0"},
      {u"CONSOLE", u"CONSOLE"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(INST_SafeFileName(c.text), std::u16string(c.name));
  EXPECT_EQ(INST_SafeFileName(nullptr), u"");
}

TEST(LinkNames, WebAddressesMakeInternetShortcutsAndEverythingElseShellLinks) {
  // The scheme is matched in either case and something has to follow it. Blanks, quotes and line
  // breaks disqualify an address: it is written as one URL= line of the shortcut file, where a
  // line break would begin another entry.
  const struct {
    const char* target;
    int address;
  } cases[] = {
      {"https://www.halvorin.example/korvanta", 1}, {"HTTP://halvorin.example", 1}, {"http://x", 1},
      {"https://", 0},  {"http://a b", 0},  {"http://a\r\nURL=file:///c", 0}, {"http://a\"b", 0},
      {"ftp://halvorin.example", 0}, {"mailto:a@halvorin.example", 0}, {"C:\\Games\\Korvanta.exe", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(INST_IsWebAddress(c.target), c.address) << c.target;
    // The name is cleaned before the extension is added, which is why the dot at the end of
    // "site." still turns into an underscore.
    EXPECT_EQ(INST_LinkFileName(u"Web: site.", c.target), c.address ? u"Web_ site_.url" : u"Web_ site_.lnk") << c.target;
  }
  EXPECT_EQ(INST_IsWebAddress(nullptr), 0);
  // An empty name stays empty instead of becoming a bare ".url", so a caller can tell that there
  // is no name.
  EXPECT_EQ(INST_LinkFileName(u"", "https://x"), u"");
}

// Links named in the language's own characters, in a folder whose name Windows would not make
// as written, are made under their safe names; a web address is an Internet shortcut.
TEST_F(Links, WideNamesAndAddressesMakeTheirFiles) {
  // The final dot of "Inc." becomes an underscore, which the check on programs.back() below relies
  // on.
  const std::u16string folder = INST_SafeFileName((u"Halvorin " + std::u16string(mark_.begin(), mark_.end()) + u" Inc.").c_str());
  std::u16string programs;
  ASSERT_EQ(INST_ProgramsPathW(folder.c_str(), &programs), 1);
  ASSERT_EQ(programs.back(), u'_');
  const std::u16string editor = INST_LinkFileName(u"L\u2019\u00e9diteur: \u0420\u0435\u0434\u0430\u043a\u0442\u043e\u0440", "C:\\x.exe");
  const std::u16string web = INST_LinkFileName(u"Korvanta \u043d\u0430 \u0441\u0430\u0439\u0442\u0435", "https://www.halvorin.example/korvanta");
  // Receives whether the call had to make the group folder: 1 for the first link, 0 for the
  // second.
  int made = 0;
  ASSERT_EQ(INST_ProgramsLinkW(editor.c_str(), folder.c_str(), "C:\\Games\\Tools\\MapEdit.exe", "Editor", "C:\\Games",
                               "C:\\Games\\MapEdit.ico", 0, "-window", &made),
            1);
  EXPECT_EQ(made, 1);
  ASSERT_EQ(INST_ProgramsLinkW(web.c_str(), folder.c_str(), "https://www.halvorin.example/korvanta", nullptr,
                               "C:\\Games", "C:\\Games\\Web.ico", 0, nullptr, &made),
            1);
  EXPECT_EQ(made, 0);  // the folder was there

  std::vector<std::u16string> names;
  W_FindDataW found{};
  const W_Handle find = W_FindFirstW((programs + u"\\*.*").c_str(), &found);
  ASSERT_NE(find, 0u);
  do {
    // Skips the "." and ".." entries; neither link name begins with a dot.
    if (found.name[0] != u'.') names.push_back(found.name);
  } while (W_FindNextW(find, &found));
  W_FindClose(find);
  // The search promises no order, so the names are sorted. "Korvanta" then comes before "L", which
  // puts web ahead of editor. Comparing the whole list also shows that nothing else was left in
  // the folder.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{web, editor}));

  const W_Handle file = W_FileOpenW((programs + u"\\" + web).c_str(), W_ACCESS_READ, 0);
  ASSERT_NE(file, 0u);
  char bytes[512];
  uint32_t got = 0;
  ASSERT_EQ(W_FileRead(file, bytes, sizeof bytes, &got), W_OK);
  W_FileClose(file);
  // The working directory passed for the web link doesn't appear in the file; only address, icon
  // file and icon index are written.
  EXPECT_EQ(std::string(bytes, got),
            "[InternetShortcut]\r\nURL=https://www.halvorin.example/korvanta\r\nIconFile=C:\\Games\\Web.ico\r\n"
            "IconIndex=0\r\n");

  // These names hold characters outside the narrow code page, so they are removed here by wide
  // calls and not through Made, which takes narrow paths. The files go first because the folder is
  // removed only when empty.
  for (const std::u16string& name : names) EXPECT_EQ(W_FileDeleteW((programs + u"\\" + name).c_str()), W_OK);
  // Cutting at the last backslash leaves the parent of the group folder, from which the group is
  // then removed by name.
  const W_OwnedTree menu(W_TreeOpenW(programs.substr(0, programs.rfind(u'\\')).c_str()));
  ASSERT_TRUE(menu);
  EXPECT_EQ(W_TreeRemoveW(menu.get(), folder.c_str(), W_TREE_REMOVE_EMPTY_FOLDER), W_OK);
}

// A target that is neither a path nor a web address is not taken for a file name; a path too
// long for the system makes no link.
TEST_F(Links, TargetsThatAreNoPathAndPathsTooLongMakeNoLink) {
  std::u16string desktop;
  // Asks for the path of an item called "x" to learn the desktop folder; the mark is appended to
  // that, so the link is named "x", the mark and ".lnk".
  ASSERT_EQ(INST_DesktopPathW(u"x", &desktop), 1);
  for (const char* target : {"ftp://halvorin.example/korvanta", "mailto:a@halvorin.example", "http://a b",
                             "C:\\Games\\Korvanta.exe:stream", ""}) {
    const std::u16string link = desktop + std::u16string(mark_.begin(), mark_.end()) + u".lnk";
    EXPECT_EQ(INST_CreateLinkW(link.c_str(), target, nullptr, nullptr, nullptr, 0, nullptr), 0) << target;
    // W_ERR_NOFILE shows that the refused call left no file behind, and the attempt would clear
    // one away if it had.
    EXPECT_EQ(W_FileDeleteW(link.c_str()), W_ERR_NOFILE) << target;
  }
  // The name alone already has W_MAX_PATH characters, before the folder and extension are added.
  const std::u16string longName(W_MAX_PATH, u'k');
  EXPECT_EQ(INST_DesktopLinkW((longName + u".lnk").c_str(), "C:\\Games\\Korvanta.exe", nullptr, nullptr, nullptr, 0,
                              nullptr),
            0);
}

}  // namespace
