#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "platform/w_system.h"

TEST(CommandLine, FindsProgramPathAndStartDirectory) {
  char cwd[W_MAX_PATH];
  ASSERT_GT(W_GetCurrentDirectory(cwd, sizeof cwd), 0);
  std::string here = cwd;
  if (here.back() != '\\') here += '\\';

  const struct {
    const char* line;
    std::string program;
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
    EXPECT_EQ(static_cast<int>(c.startDir.size()), g_App.startDirLength) << c.line;
  }
}

TEST(CommandLine, RefusesAPathLongerThanItsBuffer) {
  ASSERT_TRUE(APP_ParseCommandLine("C:\\keep\\setup.exe"));
  const std::string longPath = "C:\\" + std::string(300, 'a') + "\\setup.exe";
  EXPECT_FALSE(APP_ParseCommandLine(longPath.c_str()));
  EXPECT_STREQ("C:\\keep\\setup.exe", g_App.programPath);  // the state is left as it was
  const std::string exactFit = "C:\\" + std::string(250, 'b') + "\\x.exe";  // 259 characters
  ASSERT_EQ(259u, exactFit.size());
  EXPECT_TRUE(APP_ParseCommandLine(exactFit.c_str()));
  EXPECT_EQ(exactFit, g_App.programPath);
}
