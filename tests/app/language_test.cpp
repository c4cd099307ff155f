// Installer or uninstaller from the Uninstall entry, and the language the program speaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/inst_language.h"
#include "installer/inst_version.h"
#include "kv_test_support.h"
#include "platform/w_registry.h"
#include "tests/app/shell_fixture.h"
#include "textdb/ml_text.h"

namespace {

using shelltest::Files;
using shelltest::ShellTest;

class ProductDetection : public ShellTest {};

// Each case writes an Uninstall entry into the registry, runs INST_DetectProduct and compares what
// it left in g_App. An entry counts as an installation only with an UninstallString; the folder
// and the program's path are derived from that string.
TEST_F(ProductDetection, TheUninstallEntryMakesTheUninstaller) {
  // Three characters plus W_MAX_PATH - 4 make longDir 259 long, which just fits a 260-byte buffer
  // with its terminator; the added backslash makes long260 fill it completely.
  const std::string longDir = "C:\\" + std::string(W_MAX_PATH - 4, 'k'), long260 = longDir + "\\";
  // The uninstaller's name may contain a folder. Such a name is taken off the end as a whole, so
  // C:\Games\Korvanta\Tools\Remove.exe gives C:\Games\Korvanta and not its Tools folder.
  ML_SetString(407, "Tools\\Remove.exe");
  const struct {
    const char* name;
    bool entry;
    const char* uninstallString;  // null: the entry has no such value
    bool installed;
    const char* programToRun;
    const char* installDir;  // what removal will work in
  } cases[] = {
      {"no entry", false, nullptr, false, "", ""},
      {"an entry without its uninstaller", true, nullptr, false, "", ""},
      {"the uninstaller in a folder", true, "C:\\Games\\Korvanta\\setup.exe", true, "C:\\Games\\Korvanta\\Korvanta.exe",
       "C:\\Games\\Korvanta"},
      {"the uninstaller at a drive's root", true, "D:\\setup.exe", true, "D:\\Korvanta.exe", "D:"},
      {"a bare file name", true, "setup.exe", true, "Korvanta.exe", ""},
      {"quoted, as registration writes it", true, "\"C:\\Program Files\\Korvanta\\Uninstall.exe\"", true,
       "C:\\Program Files\\Korvanta\\Korvanta.exe", "C:\\Program Files\\Korvanta"},
      {"the uninstaller's own name in a folder of its own", true, "C:\\Games\\Korvanta\\Tools\\Remove.exe", true,
       "C:\\Games\\Korvanta\\Korvanta.exe", "C:\\Games\\Korvanta"},
      // A value that fills the buffer, its last byte a backslash: nothing more fits beside it.
      {"a folder of 260 bytes", true, long260.c_str(), true, "", longDir.c_str()},
  };
  // The tick count keeps the key apart from real products and from entries of other runs.
  const std::string product = "KV_ShellTest_" + std::to_string(W_GetTicks());
  const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
  // Text 401 names the registry key that detection looks up, and text 400 is the file name put
  // after the folder: "D:" gives "D:\Korvanta.exe", while an empty folder gives the bare name
  // without a backslash.
  ML_SetString(401, product.c_str());
  ML_SetString(400, "Korvanta.exe");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the entry of the previous case would still be there for a case that expects
    // none or one lacking the value.
    W_RegDeleteTree(key.c_str());
    if (c.entry) {
      const W_Handle entry = W_RegCreateKey(key.c_str());
      ASSERT_NE(entry, 0u);
      // Written for every entry, so that the case without an UninstallString still has a key with
      // something in it.
      ASSERT_EQ(W_RegSetString(entry, "DisplayName", "Korvanta"), W_OK);
      if (c.uninstallString) {
        ASSERT_EQ(W_RegSetString(entry, "UninstallString", c.uninstallString), W_OK);
      }
      W_RegCloseKey(entry);
    }
    // Cleared so that a result left by the previous case cannot pass for this one's.
    g_App.programToRun[0] = 0;
    g_App.installDir[0] = 0;
    g_App.installerMode = 0;
    INST_DetectProduct();
    EXPECT_EQ(g_App.installed, c.installed);
    EXPECT_EQ(g_App.installerMode, c.installed ? APP_MODE_UNINSTALLER : APP_MODE_INSTALLER);
    EXPECT_STREQ(g_App.programToRun, c.programToRun);
    EXPECT_STREQ(g_App.installDir, c.installDir);
  }
  // As a damaged registry may hold it: 260 bytes without a terminator, the last a backslash.
  W_RegDeleteTree(key.c_str());
  // Written raw because W_RegSetString takes a C string, whereas this value must end without a
  // zero byte. Reading it must stop at its 260 bytes.
  ASSERT_TRUE(kvtest::SetRawRegistryText(key, "UninstallString", long260));
  INST_DetectProduct();
  EXPECT_TRUE(g_App.installed);
  // Without its last backslash the folder is 259 characters long and still fits; a backslash and
  // "Korvanta.exe" after it do not, so the program's path is left empty rather than cut short.
  EXPECT_STREQ(g_App.programToRun, "");
  EXPECT_STREQ(g_App.installDir, longDir.c_str());
  W_RegDeleteTree(key.c_str());
}

// What the chooser was asked, and its answer.
struct Chooser {
  // Static, because INST_ChooseLanguage gets Choose as a plain function with no object to go with
  // it.
  static inline std::vector<int> asked;
  // Kept beside asked to tell a call that offered no rows from no call at all.
  static inline bool called = false;
  static inline int answer = 1;
  static int Choose(int count, const int* rows) {
    called = true;
    asked.assign(rows, rows + count);
    // Takes the last row offered, which explains the expected ids: rows 0 and 2 give GER, rows 0
    // and 3 give ITA. With an answer of 0 it sets no language, like a dialog that was quit.
    if (answer) INST_SetLanguage(rows[count - 1]);
    return answer;
  }
};

class LanguageChoice : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Static members outlive the fixture, so each test starts by resetting them.
    Chooser::asked.clear();
    Chooser::called = false;
    Chooser::answer = 1;
  }
  // The version record of an earlier installation in the given language.
  void InstalledIn(uint32_t language) {
    INST_VersionOpen(g_App.editionKey);
    // Zeroed, so the language is the only field of the record with a value of its own.
    INST_VersionInfo record{};
    record.language = language;
    INST_VersionSet(&record);
    INST_VersionClose();
  }
};

TEST_F(LanguageChoice, FollowsTheFilesTheModeAndTheInstalledLanguage) {
  const struct {
    const char* name;
    int mode;
    uint32_t installedLanguage;  // 0: no version record
    Files files;
    bool chosen;
    std::vector<int> asked;  // the rows the dialog offers; empty: no dialog
    const char* id;          // the language after the choice
  } cases[] = {
      {"one language file needs no dialog", APP_MODE_INSTALLER, 0, {{"Languages\\GER.txt", ""}}, true, {}, "GER"},
      // The search returns an archive's names in their directory's order (sorted by name).
      {"two languages give the dialog in search order, 'readme' passed over",
       APP_MODE_INSTALLER, 0,
       {{"Languages\\GER.txt", ""}, {"Languages\\readme.txt", ""}, {"Languages\\ENG.txt", ""}},
       true, {0, 2}, "GER"},
      {"names are matched up to their first dot in any letter case", APP_MODE_INSTALLER, 0,
       {{"Languages\\ENG.txt", ""}, {"Languages\\.ame.txt", ""}, {"Languages\\eng.old.txt", ""}},
       true, {1, 0, 0}, "ENG"},
      {"the uninstaller keeps the installed language when its license is there", APP_MODE_UNINSTALLER, 2,
       {{"Languages\\ENG.txt", ""}, {"Languages\\GER.txt", ""}, {"Languages\\GER.la", "Lizenz"}},
       true, {}, "GER"},
      {"without the license the dialog decides", APP_MODE_UNINSTALLER, 2,
       {{"Languages\\ENG.txt", ""}, {"Languages\\ITA.txt", ""}}, true, {0, 3}, "ITA"},
      {"without the license a single candidate decides", APP_MODE_UNINSTALLER, 2,
       {{"Languages\\ENG.txt", ""}, {"Languages\\ENG.la", ""}}, true, {}, "ENG"},
      {"an installed language outside the table is asked for", APP_MODE_UNINSTALLER, 42,
       {{"Languages\\ENG.txt", ""}, {"Languages\\GER.txt", ""}}, true, {0, 2}, "GER"},
      {"the installer passes over the installed language", APP_MODE_INSTALLER, 2,
       {{"Languages\\ENG.txt", ""}, {"Languages\\GER.la", ""}}, true, {}, "ENG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Remount(c.files);
    // Removes the version record of the previous case; it has to happen before InstalledIn writes
    // a new one.
    W_RegDeleteTree(testKey_.c_str());
    if (c.installedLanguage) InstalledIn(c.installedLanguage);
    g_App.installerMode = c.mode;
    // Set to null so that the id checked below can only come from this call.
    g_App.languageId = nullptr;
    Chooser::asked.clear();
    Chooser::called = false;

    EXPECT_EQ(INST_ChooseLanguage(Chooser::Choose), c.chosen);
    EXPECT_EQ(Chooser::called, !c.asked.empty());
    EXPECT_EQ(Chooser::asked, c.asked);
    ASSERT_NE(g_App.languageId, nullptr);
    EXPECT_STREQ(g_App.languageId, c.id);
    // A successful choice reports nothing to the user, whichever way it was reached.
    EXPECT_EQ(Messages(), "");
  }
}

TEST_F(LanguageChoice, SetsNumberAndDistributionFromTheRow) {
  // A single candidate, so the row is applied by INST_ChooseLanguage itself and not by the
  // chooser.
  Mount({{"Languages\\SPA.txt", ""}});
  ASSERT_TRUE(INST_ChooseLanguage(Chooser::Choose));
  EXPECT_STREQ(g_App.languageId, "SPA");
  EXPECT_EQ(g_App.languageNumber, 8);
  EXPECT_EQ(g_App.distributionCode, 789);
}

// The two messages tell different failures apart: no .txt file in Languages at all (a .la file
// there or a .txt file elsewhere does not count), or .txt files of which none names a language in
// the table. Leaving the dialog also returns false, but silently.
TEST_F(LanguageChoice, EndsStartUpWhenNothingCanBeChosen) {
  const struct {
    const char* name;
    Files files;
    int answer;
    // The title, a tab, the text and a line break, as Messages() returns each message shown; empty
    // when none is expected.
    std::string message;
  } cases[] = {
      {"no text file", {{"Languages\\GER.la", ""}, {"ENG.txt", ""}}, 1,
       "Critical error\tNo language definition file found.\n"},
      {"no file of a known language", {{"Languages\\readme.txt", ""}, {"Languages\\DAN.txt", ""}}, 1,
       "Critical error\tNo supported language definition file found.\n"},
      {"the dialog left without a choice", {{"Languages\\ENG.txt", ""}, {"Languages\\GER.txt", ""}}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Remount(c.files);
    // Emptied for each case, or the message of an earlier one would still be in the file.
    kvtest::WriteFile(scratch_ + "/messages.txt", "");
    Chooser::answer = c.answer;
    EXPECT_FALSE(INST_ChooseLanguage(Chooser::Choose));
    EXPECT_EQ(Messages(), c.message);
  }
}

}  // namespace
