/*
 * Checks how the command line is read: the program's path and start directory, the options with
 * their error texts, and what the options then decide about extra programs and exit codes.
 * APP_ParseCommandLine, APP_ExtrasAllowed and APP_ExitCode are judged through the global g_App,
 * while APP_ParseOptions fills the object it is handed. The tests that change g_App.options put
 * the saved value back, but the parsed path stays behind, so a test must set the path it relies
 * on. Tables drive nearly all the checks, and the failing line is printed with the message.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "platform/w_system.h"

TEST(CommandLine, FindsProgramPathAndStartDirectory) {
  char cwd[W_MAX_PATH];
  ASSERT_GT(W_GetCurrentDirectory(cwd, sizeof cwd), 0);
  std::string here = cwd;
  // The root of a drive already ends in a backslash ("C:\"), other directories do not. The
  // expected paths of the bare "setup.exe" rows need exactly one.
  if (here.back() != '\\') here += '\\';

  const struct {
    const char* line;
    std::string program;
    // Keeps its closing backslash. "D:setup.exe" holds no backslash at all, and the expected
    // directory is then a lone one.
    std::string startDir;
  } cases[] = {
      {"\"C:\\Program Files\\Game Setup\\setup.exe\" ignored args", "C:\\Program Files\\Game Setup\\setup.exe", "C:\\Program Files\\Game Setup\\"},
      {"C:\\Games\\setup.exe -x", "C:\\Games\\setup.exe", "C:\\Games\\"},
      {"\\\\server\\share\\setup.exe", "\\\\server\\share\\setup.exe", "\\\\server\\share\\"},
      {"D:setup.exe", "D:setup.exe", "\\"},
      {"setup.exe a b", here + "setup.exe", here},
      {"\"setup.exe\"", here + "setup.exe", here},
      {"\"E:\\unterminated quote", "E:\\unterminated quote", "E:\\"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(APP_ParseCommandLine(c.line)) << c.line;
    EXPECT_EQ(c.program, g_App.programPath) << c.line;
    EXPECT_EQ(c.startDir, g_App.startDir) << c.line;
    // The length counts the closing backslash: "C:\Games\" gives 9.
    EXPECT_EQ(static_cast<int>(c.startDir.size()), g_App.startDirLength) << c.line;
  }
}

TEST(CommandLine, RefusesAPathLongerThanItsBuffer) {
  // A good line first gives the state known values, so that the refusal below can be shown to
  // leave them alone.
  ASSERT_TRUE(APP_ParseCommandLine("C:\\keep\\setup.exe"));
  const std::string longPath = "C:\\" + std::string(300, 'a') + "\\setup.exe";
  EXPECT_FALSE(APP_ParseCommandLine(longPath.c_str()));
  EXPECT_STREQ("C:\\keep\\setup.exe", g_App.programPath);  // the state is left as it was
  // 3 + 250 + 6 characters; with the ending zero the path takes 260 bytes.
  const std::string exactFit = "C:\\" + std::string(250, 'b') + "\\x.exe";  // 259 characters
  ASSERT_EQ(259u, exactFit.size());
  EXPECT_TRUE(APP_ParseCommandLine(exactFit.c_str()));
  EXPECT_EQ(exactFit, g_App.programPath);
}

// The rows also fix some finer rules: the stronger silence wins even when /SILENT follows it,
// quotes may enclose the value or the whole option, a tab separates options too, and the closing
// backslash of "D:\Games\" is dropped.
TEST(CommandLine, ReadsTheOptionsInAnyCaseWithSlashOrDash) {
  const struct {
    const char* line;
    int ui;
    const char* dir;
    // -1 stands for a line without /LANG; "ger" finds row 2 despite its lower case.
    int languageRow;
    bool noIcons, noExtras, keepSaves, keepConfig, help;
  } cases[] = {
      {"setup.exe", APP_UI_NORMAL, "", -1, false, false, false, false, false},
      {"\"C:\\My Setup\\setup.exe\" /silent", APP_UI_SILENT, "", -1, false, false, false, false, false},
      {"setup.exe -VerySilent /SILENT", APP_UI_VERY_SILENT, "", -1, false, false, false, false, false},
      {"setup.exe /DIR=\"C:\\My Games\\Korvanta\" /lang=ger", APP_UI_NORMAL, "C:\\My Games\\Korvanta", 2, false, false,
       false, false, false},
      {"setup.exe \"/DIR=D:\\Games\\\"\t-NOICONS -noextras", APP_UI_NORMAL, "D:\\Games", -1, true, true, false, false,
       false},
      {"Uninstall.exe /VERYSILENT /KEEPSAVES /keepconfig", APP_UI_VERY_SILENT, "", -1, false, false, true, true, false},
      {"setup.exe /?", APP_UI_NORMAL, "", -1, false, false, false, false, true},
      {"setup.exe -Help", APP_UI_NORMAL, "", -1, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    // A new object for each row, so no switch carries over from the line before.
    APP_Options options;
    char error[256] = "";
    ASSERT_TRUE(APP_ParseOptions(c.line, &options, error, sizeof error)) << c.line << ": " << error;
    EXPECT_EQ(options.ui, c.ui) << c.line;
    EXPECT_STREQ(options.dir, c.dir) << c.line;
    EXPECT_EQ(options.languageRow, c.languageRow) << c.line;
    EXPECT_EQ(options.noIcons, c.noIcons) << c.line;
    EXPECT_EQ(options.noExtras, c.noExtras) << c.line;
    EXPECT_EQ(options.keepSaves, c.keepSaves) << c.line;
    EXPECT_EQ(options.keepConfig, c.keepConfig) << c.line;
    EXPECT_EQ(options.help, c.help) << c.line;
  }
}

// /EXTRAS lets a run nobody watches start the extra programs; /NOEXTRAS stops them in any run.
TEST(CommandLine, ExtrasRunUnattendedOnlyWhenAsked) {
  const struct {
    const char* line;
    bool allowed;
  } cases[] = {
      {"setup.exe", true},
      {"setup.exe /NOEXTRAS", false},
      {"setup.exe /VERYSILENT", false},
      {"setup.exe /SILENT", false},
      {"setup.exe /VERYSILENT -Extras", true},
      {"setup.exe /SILENT /EXTRAS /NOEXTRAS", false},
  };
  const APP_Options saved = g_App.options;
  for (const auto& c : cases) {
    // APP_ExtrasAllowed takes no argument and judges the global options, so each row is parsed
    // straight into them, starting from the defaults.
    g_App.options = APP_Options{};
    char error[256] = "";
    ASSERT_TRUE(APP_ParseOptions(c.line, &g_App.options, error, sizeof error)) << c.line << ": " << error;
    EXPECT_EQ(APP_ExtrasAllowed(), c.allowed) << c.line;
  }
  g_App.options = saved;
}

TEST(CommandLine, RefusesBadOptionsNamingThem) {
  const std::string tooLong = "C:\\" + std::string(257, 'a');  // 260 bytes
  const struct {
    std::string line;
    // The whole text is compared. An unknown option is quoted as typed, a refused value stands in
    // quotes after the option's name.
    std::string error;
  } cases[] = {
      {"setup.exe /SILENT /FAST", "Unknown option \"/FAST\"; /? lists the options."},
      {"setup.exe SILENT", "Unknown option \"SILENT\"; /? lists the options."},
      {"setup.exe /", "Unknown option \"/\"; /? lists the options."},
      {"setup.exe /SILENT=1", "/SILENT takes no value."},
      {"setup.exe /DIR", "/DIR needs a value."},
      {"setup.exe /DIR=\"\"", "/DIR needs a value."},
      {"setup.exe /LANG=XYZ", "/LANG=\"XYZ\" is refused."},
      {"setup.exe /DIR=Games\\Korvanta", "/DIR=\"Games\\Korvanta\" is refused."},
      {"setup.exe /DIR=C:\\", "/DIR=\"C:\\\" is refused."},
      {"setup.exe /DIR=C:", "/DIR=\"C:\" is refused."},
      {"setup.exe /DIR=\\\\server\\share", "/DIR=\"\\\\server\\share\" is refused."},
      {"setup.exe /DIR=C:\\Games\\..\\..", "/DIR=\"C:\\Games\\..\\..\" is refused."},
      {"setup.exe /DIR=C:\\Games\\CON", "/DIR=\"C:\\Games\\CON\" is refused."},
      {"setup.exe /DIR=" + tooLong, "/DIR=\"" + tooLong + "\" is refused."},
  };
  for (const auto& c : cases) {
    APP_Options options;
    // Larger than the 256 bytes used elsewhere, because a refusal repeats the value: with the
    // 260-byte directory the message has 6 + 260 + 13 = 279 characters.
    char error[512] = "";
    EXPECT_FALSE(APP_ParseOptions(c.line.c_str(), &options, error, sizeof error)) << c.line;
    EXPECT_EQ(std::string(error), c.error) << c.line;
  }
  // 259 bytes is the longest directory there is room for.
  APP_Options options;
  char error[512] = "";
  const std::string longest = tooLong.substr(0, 259);
  EXPECT_TRUE(APP_ParseOptions(("setup.exe /DIR=" + longest).c_str(), &options, error, sizeof error)) << error;
  EXPECT_EQ(std::string(options.dir), longest);
}

TEST(CommandLine, ScaleTakesAWholeFactorFromOneToFour) {
  const struct {
    const char* line;
    // 0 means that no scale was asked for, which is why "/SCALE=0" is refused below rather than
    // taken as that.
    int scale;
  } taken[] = {{"setup.exe", 0}, {"setup.exe /SCALE=1", 1}, {"setup.exe -scale=2", 2}, {"setup.exe /SCALE=4", 4}};
  for (const auto& c : taken) {
    APP_Options options;
    char error[256] = "";
    ASSERT_TRUE(APP_ParseOptions(c.line, &options, error, sizeof error)) << c.line << ": " << error;
    EXPECT_EQ(options.scale, c.scale) << c.line;
  }
  // "22" and "2x" begin with a good digit, so they show that the whole value is judged and not
  // just its start.
  for (const char* value : {"0", "5", "22", "2x", "-1", " 2"}) {
    APP_Options options;
    char error[256] = "";
    // The quotes enclose the whole option so that " 2" keeps its space and stays one argument.
    const std::string line = std::string("setup.exe \"/SCALE=") + value + "\"";
    EXPECT_FALSE(APP_ParseOptions(line.c_str(), &options, error, sizeof error)) << line;
    EXPECT_EQ(std::string(error), "/SCALE=\"" + std::string(value) + "\" is refused.") << line;
  }
}

TEST(CommandLine, HelpListsEveryOptionAndTheExitCodes) {
  const std::string help = APP_OptionsHelp();
  // The slash is part of the search: "/SILENT" does not occur inside "/VERYSILENT", nor "/EXTRAS"
  // inside "/NOEXTRAS", so each must be listed itself.
  for (const char* option : {"/SILENT", "/VERYSILENT", "/DIR=", "/LANG=", "/NOICONS", "/EXTRAS", "/NOEXTRAS", "/KEEPSAVES",
                             "/KEEPCONFIG", "/HELP", "/?", "/SCALE=", "GER", "6 bad command line"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

// The exit code of a run: an unattended run says how it ended, a run with its window ends as a
// plain start does.
TEST(CommandLine, ExitCodeFollowsTheOutcomeOnlyWhenUnattended) {
  const APP_Options saved = g_App.options;
  for (int ui : {APP_UI_NORMAL, APP_UI_SILENT, APP_UI_VERY_SILENT}) {
    g_App.options.ui = ui;
    // Stepping by one relies on the exit codes being consecutive from APP_EXIT_OK to
    // APP_EXIT_BAD_COMMAND_LINE.
    for (int outcome = APP_EXIT_OK; outcome <= APP_EXIT_BAD_COMMAND_LINE; ++outcome) {
      // A bad command line keeps its code even with a window. There a failed start is reported as
      // APP_EXIT_REFUSED, and the remaining outcomes become APP_EXIT_OK.
      const int expected = ui != APP_UI_NORMAL || outcome == APP_EXIT_BAD_COMMAND_LINE ? outcome
                           : outcome == APP_EXIT_START_FAILED                           ? APP_EXIT_REFUSED
                                                                                        : APP_EXIT_OK;
      EXPECT_EQ(APP_ExitCode(outcome), expected) << "ui " << ui << ", outcome " << outcome;
    }
  }
  g_App.options = saved;
}
