// Search: the archive side's wildcard rules, recursive and direct searches, and names found on
// disk and in an archive returned once.
#include <algorithm>
#include <cctype>

#include "bf_fixture.h"
#include "platform/w_file.h"

namespace {

TEST(Wildcard, Rules) {
  struct Case {
    const char* pattern;
    const char* name;
    int match;
  };
  // A name is matched in parts: directory, stem and extension, split at the last dot of the last
  // part. So "*.TXT" takes "A.B.TXT", while "*" refuses "A.TXT" but takes ".PROFILE", whose
  // leading dot starts no extension. A star needs at least one character ("ABC*" refuses "ABC"),
  // except that ".*" also accepts a name without an extension. No wildcard crosses a backslash,
  // and a dot in a directory, as in "D.V2\README", does not count.
  const Case cases[] = {
      {"*.TXT", "A.TXT", 1},         {"*.TXT", "A.B.TXT", 1},     {"*.txt", "a.txt", 1},
      {"A*", "ABC", 1},              {"A*", "ABC.TXT", 0},        {"*", "README", 1},
      {"*", "A.TXT", 0},             {"*.*", "ABC", 1},           {"*.*", "A.TXT", 1},
      {"ABC.*", "ABC", 1},           {"AB.C*", "AB.CDE", 0},      {"*.T?T", "X.TXT", 1},
      {"*.T?T", "X.TEXT", 0},        {"ABCDE", "ABC", 0},         {"ABC.*", "ABCD", 0},
      {"?", "AB", 0},                {"A?C", "ABC", 1},           {"ABC*", "ABC", 0},
      {"*.TXT", ".TXT", 0},          {"*", ".PROFILE", 1},        {"D\\*.TXT", "D\\A.TXT", 1},
      {"D\\*.TXT", "E\\A.TXT", 0},   {"*.TXT", "D\\A.TXT", 0},    {"D.V2\\*", "D.V2\\README", 1},
      {"D\\*.TXT", "D\\E\\A.TXT", 0}, {"LONGERPATTERN", "LONG", 0}, {"LONG??", "LONG", 0},
  };
  // The name is the first argument and the pattern the second, the reverse of the table's columns.
  for (const Case& c : cases) EXPECT_EQ(BF_MatchWildcard(c.name, c.pattern), c.match) << c.pattern << " " << c.name;
}

class Search : public BigFileTest {
 protected:
  // Runs a search to its end and keeps the names in the order they came. The check on the block
  // also covers a search that finds nothing, since the loop then ends at once.
  static std::vector<std::string> Find(const char* pattern, int recursive) {
    BF_FindData find;
    std::vector<std::string> names;
    for (const char* n = BF_FindFirst(pattern, recursive, &find); n; n = BF_FindNext(&find)) names.push_back(n);
    EXPECT_EQ(find.block, nullptr);  // released after the last name
    return names;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }
  // Needs a started system. LanguagesX is there to catch a prefix compared without its backslash,
  // and ENG.la to catch an ignored extension.
  void MountLanguages() {
    const std::string path = WriteArchive(
        "setup.cbf", {{"Languages\\ENG.txt", "e"}, {"Languages\\Old\\ENG.txt", "o"}, {"Languages\\ENG.la", "l"},
                      {"LanguagesX\\GER.txt", "g"}, {"Data.txt", "d"}});
    ASSERT_EQ(BF_LoadArchive(path.c_str(), BF_MOUNT_NORMAL), 0);
  }
};

TEST_F(Search, DirectAndRecursiveInArchives) {
  ASSERT_TRUE(Start(0, 0));  // archives only
  MountLanguages();
  EXPECT_EQ(Find("Languages\\*.txt", 0), (std::vector<std::string>{"LANGUAGES\\ENG.TXT"}));
  EXPECT_EQ(Find("LANGUAGES\\*.TXT", 1), (std::vector<std::string>{"LANGUAGES\\ENG.TXT", "LANGUAGES\\OLD\\ENG.TXT"}));
  // All five archived files, at every depth; the direct search below finds only the one without a
  // directory.
  EXPECT_EQ(Find("*.*", 1).size(), 5u);
  EXPECT_EQ(Find("*.*", 0), (std::vector<std::string>{"DATA.TXT"}));
  EXPECT_TRUE(Find("*.none", 1).empty());
}

TEST_F(Search, DiskAndArchiveTogetherEachNameOnce) {
  ASSERT_TRUE(Start());  // the system's configuration: disk first
  MountLanguages();
  MakeDir("Languages");
  MakeDir("Languages\\Old");
  MakeDir("Languages\\New");
  WriteDiskFile("Languages\\eng.txt", "on disk too");
  WriteDiskFile("Languages\\fin.txt", "disk only");
  WriteDiskFile("Languages\\New\\swe.txt", "deeper");
  WriteDiskFile("Languages\\Old\\eng.txt", "on disk too");
  EXPECT_EQ(Sorted(Find("Languages\\*.txt", 0)),
            (std::vector<std::string>{"LANGUAGES\\ENG.TXT", "LANGUAGES\\FIN.TXT"}));
  // Disk gives four names and the archive two, both of them also on disk, so six hits must shrink
  // to four. The result stays unsorted because its order is checked below.
  const std::vector<std::string> recursive = Find("Languages\\*.txt", 1);
  EXPECT_EQ(Sorted(recursive), (std::vector<std::string>{"LANGUAGES\\ENG.TXT", "LANGUAGES\\FIN.TXT",
                                                         "LANGUAGES\\NEW\\SWE.TXT", "LANGUAGES\\OLD\\ENG.TXT"}));
  // Disk first, and in a directory its subdirectories' files before its own.
  ASSERT_EQ(recursive.size(), 4u);
  // Either subdirectory may come first, as the order within one directory listing is left open.
  EXPECT_TRUE(recursive[0].find("\\NEW\\") != std::string::npos || recursive[0].find("\\OLD\\") != std::string::npos);
  EXPECT_TRUE(recursive[2] == "LANGUAGES\\ENG.TXT" || recursive[2] == "LANGUAGES\\FIN.TXT");
}

TEST_F(Search, RootDirectoryIsSearchedAndCurrentDirectoryKept) {
  MakeDir("root");
  WriteDiskFile("root\\inroot.txt", "r");
  WriteDiskFile("here.txt", "h");
  ASSERT_TRUE(Start(1, 1, 0, Path("root").c_str()));
  // A file found below the root comes back without the root's own path.
  EXPECT_EQ(Sorted(Find("*.txt", 0)), (std::vector<std::string>{"HERE.TXT", "INROOT.TXT"}));
  char current[260];
  ASSERT_GT(W_GetCurrentDirectory(current, sizeof current), 0);
  // Searching the root must not leave the process in another directory, or later relative names
  // would resolve elsewhere.
  EXPECT_EQ(std::string(current) + "\\", dir_);
}

// The walk of the names below a directory returns what the pattern search passes over (a name
// too long for a result, a last part ending in a dot or empty), in the directory's order, and
// nothing of a neighbour whose name only starts alike.
TEST_F(Search, EveryArchivedNameBelowAPrefixIsVisitedInOrder) {
  ASSERT_TRUE(Start(0, 0));
  MountLanguages();
  // Longer than the limit by the ten characters of the directory, whatever the limit is.
  const std::string longName = "Languages\\" + std::string(BF_FIND_NAME_MAX, 'L');
  const std::string path = WriteArchive("more.cbf", {{longName, "x"}, {"Languages\\dot.", "x"}, {"Languages\\", "x"}});
  ASSERT_EQ(BF_LoadArchive(path.c_str(), BF_MOUNT_NORMAL), 0);
  EXPECT_EQ(Find("Languages\\*.*", 1).size(), 3u);  // the search sees only the plain ones

  struct Seen {
    std::vector<std::string> names;
    size_t stopAfter;
  };
  // Returning 0 ends the walk. With stopAfter 2 the second call sees 2 < 2 fail, so exactly two
  // names are recorded.
  const auto visit = [](const char* name, void* context) {
    auto* seen = static_cast<Seen*>(context);
    seen->names.push_back(name);
    return seen->names.size() < seen->stopAfter ? 1 : 0;
  };
  Seen all{{}, 100};
  BF_ForEachArchivedName("languages\\", visit, &all);
  std::string upperLong = longName;
  for (char& c : upperLong) c = char(std::toupper(static_cast<unsigned char>(c)));
  // Names of both archives come merged in one sorted sequence, not archive by archive, and in
  // upper case whatever the case of the prefix.
  EXPECT_EQ(all.names, (std::vector<std::string>{"LANGUAGES\\", "LANGUAGES\\DOT.", "LANGUAGES\\ENG.LA",
                                                 "LANGUAGES\\ENG.TXT", upperLong, "LANGUAGES\\OLD\\ENG.TXT"}));
  Seen two{{}, 2};
  BF_ForEachArchivedName("LANGUAGES\\", visit, &two);
  EXPECT_EQ(two.names.size(), 2u);
  Seen none{{}, 100};
  BF_ForEachArchivedName("Missing\\", visit, &none);
  BF_ForEachArchivedName(nullptr, visit, &none);
  EXPECT_TRUE(none.names.empty());
}

TEST_F(Search, EarlyCloseAndBadArguments) {
  ASSERT_TRUE(Start(0, 0));
  MountLanguages();
  BF_FindData find;
  // Stopping after the first name leaves the search holding its block, so the caller has to close
  // it.
  ASSERT_NE(BF_FindFirst("*.*", 1, &find), nullptr);
  BF_FindClose(&find);
  EXPECT_EQ(find.block, nullptr);
  // Closing again is harmless, and a closed search yields no further names.
  BF_FindClose(&find);
  EXPECT_EQ(BF_FindNext(&find), nullptr);
  EXPECT_EQ(BF_FindFirst(nullptr, 1, &find), nullptr);
  EXPECT_EQ(BF_FindFirst(std::string(300, '*').c_str(), 1, &find), nullptr);
}

}  // namespace
