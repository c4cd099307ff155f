// kvtool text dump and check, run as the release engineers run them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kv_test_support.h"

namespace {

// Gives each test its own folder with a base file, a German file and a faulty one. Run replaces
// out_ and err_ on every call, so they must be checked before the next one.
class KvToolText : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::MakeScratchDir("kvtool-text");
    kvtest::WriteFile(dir_ + "/Data.txt",
                      "#DEFINE GAME Korvanta\r\n#1:\r\n#ENG Install $GAME$\r\n#56:\r\n#ENG Need %s MB\r\n"
                      "#300:\r\n#ENG $GAME$\\n\\\\ \xE9\t!\r\n#1:\r\n#ENG Again\r\n#ENH typo\r\n");
    // UTF-16LE with mark: "#2:\n#GER \x0416\n".
    static const char kGerman[] = "\xFF\xFE#\0" "2\0:\0\n\0#\0G\0E\0R\0 \0\x16\x04\n\0";
    // The explicit length keeps the zero bytes, at which a C string would end; the 1 taken off is
    // the literal's own terminator. The literal is split before the 2 so that it does not join the
    // \0 as an octal escape.
    kvtest::WriteFile(dir_ + "/GER.txt", std::string(kGerman, sizeof kGerman - 1));
    kvtest::WriteFile(dir_ + "/Bad.txt", "#1:\n#BAD 100$\nHello\n#2:\n#BAD $X$\n#0x10:\n");
  }
  void TearDown() override { kvtest::RemoveTree(dir_); }

  // Runs kvtool with the arguments; returns its exit code and fills out/err.
  int Run(const std::string& args) {
    kvtest::CommandResult result = kvtest::RunCaptured(std::string(KV_KVTOOL) + " text " + args, dir_);
    out_ = std::move(result.out);
    err_ = std::move(result.err);
    return result.code;
  }
  std::string dir_, out_, err_;
};

TEST_F(KvToolText, DumpPrintsEverySetSlotEscaped) {
  EXPECT_EQ(0, Run("dump " + dir_ + "/GER.txt GER --base " + dir_ + "/Data.txt"));
  EXPECT_EQ("1\tAgain\n2\t\\u0416\n56\tNeed %s MB\n300\tKorvanta\\n\\\\ \\u00E9\\t!\n1000\t\n", out_);
  EXPECT_EQ("", err_);
}

TEST_F(KvToolText, DumpStopsAtTheFirstErrorWithTheLoadersMessage) {
  EXPECT_EQ(1, Run("dump " + dir_ + "/Bad.txt BAD"));
  EXPECT_EQ("", out_);
  EXPECT_EQ(dir_ + "/Bad.txt:2: error: a $ without its partner on the line: a define is used as $NAME$\n", err_);
  // Without the language the command line itself is wrong, which gives 2 and not the 1 of a faulty
  // file.
  EXPECT_EQ(2, Run("dump " + dir_ + "/Bad.txt"));
}

TEST_F(KvToolText, CheckReportsEveryProblemInOnePass) {
  EXPECT_EQ(1, Run("check " + dir_ + "/Data.txt " + dir_ + "/Bad.txt"));
  const char* expected[] = {
      "/Data.txt:9: warning: slot 1 is set again for ENG (first on line 3)",
      "/Data.txt:10: warning: \"#ENH\" is passed over",
      "/Bad.txt:2: error: a $ without its partner on the line",
      "/Bad.txt:3: error: \"Hello\" is not a command: commands begin with #",
      "/Bad.txt:5: error: \"$X$\" uses a define that no #DEFINE line above it makes\n",
      "/Bad.txt:6: error: \"0X10\" is not a slot number: a slot command is # with a decimal number",
      "BAD: warning: slot 56 \"Need %s MB\" must hold exactly one integer conversion",
      "BAD: warning: slot 421 (version record) is set by no file",
  };
  // The fragments are searched one by one, so their order is not tested; a miss prints the whole
  // output.
  for (const char* line : expected) EXPECT_NE(std::string::npos, out_.find(line)) << line << "\n" << out_;
  EXPECT_NE(std::string::npos, out_.find("4 errors, "));
  // The GER file with its base is clean apart from the slots nobody set: warnings alone pass,
  // and fail only when asked.
  EXPECT_EQ(0, Run("check " + dir_ + "/Data.txt " + dir_ + "/GER.txt"));
  EXPECT_EQ(1, Run("check --strict " + dir_ + "/Data.txt " + dir_ + "/GER.txt"));
  EXPECT_EQ(std::string::npos, out_.find("error:")) << out_;
  // Slot 2 is set only by the German file, and that must bring no message.
  EXPECT_EQ(std::string::npos, out_.find("slot 2 ")) << out_;
}

}  // namespace
