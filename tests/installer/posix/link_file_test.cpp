// Links of the native build are Windows shortcut files: read back with lnkinfo (liblnk-utils),
// they show what Windows would show.
#include <cstdio>
#include <map>
#include <string>

#include "tests/installer/inst_fixture.h"
#include "platform/posix/link_file.h"
#include "platform/w_shell.h"

namespace {

// lnkinfo's "name : value" lines of the link information.
std::map<std::string, std::string> LnkInfo(const std::string& hostPath) {
  // Stays empty when the tool can't be started or prints no field lines, so callers have to check
  // for that before they look for a missing field.
  std::map<std::string, std::string> fields;
  // The path stands in single quotes for the shell and so must not contain one itself. Error
  // output is merged in and goes through the same line filter.
  FILE* pipe = popen(("lnkinfo '" + hostPath + "' 2>&1").c_str(), "r");
  if (!pipe) return fields;
  char line[1024];
  while (fgets(line, sizeof line, pipe)) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The first ": " separates name and value, so a later one stays in the value. A line of tab,
    // "Icon index", tabs, ": 2" is stored as "Icon index" with "2"; lines that don't begin with a
    // tab are headings or messages and are skipped.
    const size_t colon = text.find(": ");
    if (text.empty() || text[0] != '\t' || colon == std::string::npos) continue;
    std::string name = text.substr(1, colon - 1);
    while (!name.empty() && (name.back() == '\t' || name.back() == ' ')) name.pop_back();
    fields[name] = text.substr(colon + 2);
  }
  pclose(pipe);
  return fields;
}

class LinkFile : public InstallerTest {
 protected:
  // Maps a path on drive C to the host file below the scratch machine: the first three characters,
  // "C:\", are dropped and backslashes turned, so C:\Links\full.lnk ends in
  // drive_c/Links/full.lnk. Paths on other drives don't fit here.
  std::string Host(const std::string& windowsPath) const {
    std::string host = scratch_ + "/machine/drive_c/";
    for (char c : windowsPath.substr(3)) host += c == '\\' ? '/' : c;
    return host;
  }
};

TEST_F(LinkFile, LnkinfoReadsBackWhatWasGiven) {
  // A target that exists: its size goes into the link as Windows records it.
  ASSERT_EQ(W_DirCreate("C:\\Games", nullptr), W_OK);
  ASSERT_EQ(W_DirCreate("C:\\Games\\Korvanta", nullptr), W_OK);
  const W_Handle game = W_FileCreate("C:\\Games\\Korvanta\\game.exe");
  ASSERT_NE(game, 0u);
  ASSERT_EQ(W_FileWrite(game, std::string(1234, 'x').data(), 1234), W_OK);
  W_FileClose(game);
  ASSERT_EQ(W_DirCreate("C:\\Links", nullptr), W_OK);

  // One link to make and what lnkinfo has to say of it: fields that must appear with exactly this
  // value, and fields that must not appear at all.
  struct Case {
    const char* link;
    const char* target;
    const char* description;
    const char* directory;
    const char* icon;
    int index;
    const char* arguments;
    std::map<std::string, std::string> expected;
    std::vector<std::string> absent;
  };
  // The relative path starts at the folder of the link, not at the working directory: from
  // C:\Links one step up leads to ..\Games. A missing target still gives a link, with size 0.
  const Case cases[] = {
      {"C:\\Links\\full.lnk", "C:\\Games\\Korvanta\\game.exe", "Play Korvanta", "C:\\Games\\Korvanta",
       "C:\\Games\\Korvanta\\game.exe", 2, "-window -skip \"intro\"",
       {{"Local path", "C:\\Games\\Korvanta\\game.exe"},
        {"Relative path", "..\\Games\\Korvanta\\game.exe"},
        {"Description", "Play Korvanta"},
        {"Working directory", "C:\\Games\\Korvanta"},
        {"Command line arguments", "-window -skip \"intro\""},
        {"Icon location", "C:\\Games\\Korvanta\\game.exe"},
        {"Icon index", "2"},
        {"File size", "1234 bytes"},
        {"Drive type", "Fixed (3)"}},
       {}},
      {"C:\\Links\\bare.lnk", "C:\\Games\\Korvanta\\Missing.exe", nullptr, nullptr, nullptr, 0, nullptr,
       {{"Local path", "C:\\Games\\Korvanta\\Missing.exe"}, {"File size", "0 bytes"}, {"Icon index", "0"}},
       {"Description", "Working directory", "Command line arguments", "Icon location"}},
      // Narrow texts widen byte for byte: 0xE9 is U+00E9.
      {"C:\\Games\\Korvanta\\here.lnk", "C:\\Games\\Korvanta\\game.exe", "Caf\xE9 Korvanta", "", nullptr, -1, "",
       {{"Relative path", ".\\game.exe"}, {"Description", "Café Korvanta"}, {"Icon index", "-1"}},
       {"Icon location"}},
      // Across drives there is no relative path.
      {"C:\\Links\\host.lnk", "Z:\\usr\\bin\\true", "x", nullptr, nullptr, 0, nullptr,
       {{"Local path", "Z:\\usr\\bin\\true"}}, {"Relative path"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    ASSERT_EQ(INST_CreateLink(c.link, c.target, c.description, c.directory, c.icon, c.index, c.arguments), 1);
    const auto fields = LnkInfo(Host(c.link));
    // Without this an empty result would satisfy all the checks for absent fields.
    ASSERT_FALSE(fields.empty());
    for (const auto& [name, value] : c.expected) {
      const auto it = fields.find(name);
      ASSERT_NE(it, fields.end()) << name;
      EXPECT_EQ(it->second, value) << name;
    }
    for (const std::string& name : c.absent) EXPECT_EQ(fields.count(name), 0u) << name;
  }
}

TEST(LinkPaths, RelativePathsFromTheLinksFolder) {
  // One "..\" is needed for each folder of the link's path that the file doesn't share: users,
  // root and Desktop make three. A file in or below the link's folder begins with ".\". Folders
  // are compared without regard to case or a final backslash, while the result keeps the file's
  // own spelling. Different drives give an empty text.
  const struct {
    const char* folder;
    const char* file;
    const char* relative;
  } cases[] = {
      {"C:\\users\\root\\Desktop", "C:\\Games\\K\\game.exe", "..\\..\\..\\Games\\K\\game.exe"},
      {"C:\\Games\\K", "C:\\Games\\K\\game.exe", ".\\game.exe"},
      {"C:\\Games\\K\\", "c:\\games\\k\\Bin\\game.exe", ".\\Bin\\game.exe"},
      {"C:\\", "C:\\game.exe", ".\\game.exe"},
      {"C:\\Games\\Other", "C:\\Games\\K\\game.exe", "..\\K\\game.exe"},
      {"C:\\Games", "D:\\Games\\game.exe", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kv_posix::RelativeWindowsPath(c.folder, c.file), c.relative) << c.folder;
}

}  // namespace
