// kvtool's command line as a release engineer meets it: every command explains itself and its
// options, usage errors say what is wrong and where the help is, and the exit codes tell a
// fault in the data (1) from a wrong command line (2).
#include <gtest/gtest.h>


#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kv_test_support.h"

namespace {

class KvToolCli : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kvtest::MakeScratchDir("kvtool-cli"); }
  void TearDown() override { kvtest::RemoveTree(dir_); }

  int Run(const std::string& args) {
    kvtest::CommandResult result = kvtest::RunCaptured(std::string(KV_KVTOOL) + " " + args, dir_);
    out_ = std::move(result.out);
    err_ = std::move(result.err);
    return result.code;
  }
  std::string dir_, out_, err_;
};

// The commands the overview lists, as "group name".
std::vector<std::string> ListedCommands(const std::string& overview) {
  std::vector<std::string> commands;
  std::istringstream lines(overview.substr(overview.find("commands:\n") + 10));
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    if (line.size() < 3 || line[2] == ' ') continue;  // a summary's second line
    const size_t end = line.find("  ", 2);
    commands.push_back(line.substr(2, end - 2));
  }
  return commands;
}

// The options a command's help explains, each with its sentence.
std::vector<std::pair<std::string, std::string>> ExplainedOptions(const std::string& help) {
  std::vector<std::pair<std::string, std::string>> options;
  const size_t start = help.find("\noptions:\n");
  if (start == std::string::npos) return options;
  std::istringstream lines(help.substr(start + 10));
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    if (line.rfind("  -", 0) == 0) {
      const size_t gap = line.find("  ", 2);
      const std::string label = line.substr(2, gap - 2);
      options.push_back({label.substr(0, label.find(' ')), line.substr(line.find_first_not_of(' ', gap))});
    } else if (!options.empty()) {
      options.back().second += " " + line.substr(line.find_first_not_of(' '));
    }
  }
  return options;
}

TEST_F(KvToolCli, EveryCommandExplainsItselfAndEachOption) {
  ASSERT_EQ(0, Run("--help"));
  const std::string overview = out_;
  EXPECT_EQ("", err_);
  EXPECT_EQ(0, Run("help"));
  EXPECT_EQ(overview, out_);

  // The commands and options release engineers rely on; every command listed is checked.
  const std::vector<std::pair<std::string, std::set<std::string>>> expected{
      {"version", {}},
      {"text dump", {"--base"}},
      {"text check", {"--lang", "--strict"}},
      {"store dump", {}},
      {"lzw encode", {}},
      {"lzw decode", {"--size"}},
      {"archive pack", {"--revision", "--method", "--level", "--key", "-j", "--force"}},
      {"archive list", {"--verbose"}},
      {"archive cat", {}},
      {"archive extract", {"--force"}},
      {"archive verify", {}},
      {"font build", {"--size", "--chars", "--colour", "--keep-colours", "--force"}},
      {"font render", {"--width", "--force"}},
      {"image info", {}},
      {"image convert", {}},
      {"gui gallery", {}},
      {"dist build", {"--var", "--method"}},
      {"dist check", {"--strict"}},
      {"dist slots", {}},
      {"dist preview", {"--lang"}},
  };
  const std::vector<std::string> listed = ListedCommands(overview);
  for (const auto& [command, options] : expected)
    EXPECT_NE(std::find(listed.begin(), listed.end(), command), listed.end()) << command << " is not listed";

  for (const std::string& command : listed) {
    SCOPED_TRACE(command);
    ASSERT_EQ(0, Run("help " + command));
    const std::string help = out_;
    EXPECT_EQ(0u, help.rfind("usage: kvtool " + command, 0)) << help;
    EXPECT_EQ("", err_);
    // The same help from the command itself.
    EXPECT_EQ(0, Run(command + " --help"));
    EXPECT_EQ(help, out_);
    std::set<std::string> explained;
    for (const auto& [option, sentence] : ExplainedOptions(help)) {
      explained.insert(option);
      EXPECT_GE(sentence.size(), 20u) << option << ": " << sentence;
      EXPECT_EQ('.', sentence.back()) << option << ": " << sentence;
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(sentence[0]))) << option << ": " << sentence;
    }
    for (const auto& [name, options] : expected) {
      if (name == command) {
        EXPECT_EQ(options, explained);
      }
    }
  }
  // A group names its commands.
  EXPECT_EQ(0, Run("help archive"));
  for (const char* name : {"pack", "list", "cat", "extract", "verify"})
    EXPECT_NE(std::string::npos, out_.find("usage: kvtool archive " + std::string(name))) << out_;
}

TEST_F(KvToolCli, ExitCodesAndWhatTheErrorsSay) {
  struct Case {
    std::string args;
    int code;
    std::string said;  // on standard error ("" for nothing to check)
  };
  const std::vector<Case> cases{
      {"", 2, "usage: kvtool COMMAND"},
      {"-h", 0, ""},
      {"bogus", 2, "kvtool: 'bogus' is not a command; run 'kvtool --help'"},
      {"help bogus", 2, "'bogus' is not a command"},
      {"archive", 2, "usage: kvtool archive pack"},
      {"archive --help", 0, ""},
      {"archive bogus", 2, "kvtool archive: 'bogus' is not one of its commands (pack, list, cat, extract, verify)"},
      {"help archive bogus", 2, "is not one of its commands"},
      {"archive pack", 2, "kvtool archive pack: it wants OUT.cbf DIR; 0 operands were given\nusage: kvtool archive pack "
                          "OUT.cbf DIR [options]\nRun 'kvtool help archive pack'"},
      {"archive pack a b c", 2, "'c' is one operand too many"},
      {"archive pack a b --bogus", 2, "'--bogus' is not one of its options"},
      {"archive pack a b --revision", 2, "--revision wants a value (0|1|2) after it"},
      {"archive pack a b --revision 3", 2, "--revision is 0, 1 or 2, not '3'"},
      {"archive pack a b -j x", 2, "-j wants a number from 0 to 64"},
      {"archive pack a b -j 0", 2, "-j wants at least 1 thread"},
      {"archive pack out.cbf " + dir_ + "/none", 1, "is not a folder"},
      {"archive list " + dir_ + "/none.cbf", 1, "none.cbf': cannot be opened"},
      {"lzw decode", 2, "--size N is needed"},
      {"font build a.ttf out.fnt", 2, "--size PX is needed"},
      {"text check " + dir_ + "/none.txt", 1, ""},
      {"dist preview " + dir_ + " " + dir_ + "/preview", 1, "holds no setup.cbf; give the distribution folder"},
      {"version extra", 2, "'extra' is one operand too many"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(c.code, Run(c.args)) << err_;
    if (!c.said.empty()) {
      EXPECT_NE(std::string::npos, err_.find(c.said)) << err_;
    }
    if (c.code == 2) {
      EXPECT_EQ("", out_);  // a usage error prints nothing a script would read as output
    }
  }
}

// A long command shows its progress on a terminal and nothing else where a script reads it.
TEST_F(KvToolCli, PackShowsProgressOnlyOnATerminal) {
  std::filesystem::create_directories(dir_ + "/tree");
  for (int i = 0; i < 20; ++i) kvtest::WriteFile(dir_ + "/tree/f" + std::to_string(i), std::string(5000, char('a' + i)));
  EXPECT_EQ(0, Run("archive pack " + dir_ + "/a.cbf " + dir_ + "/tree"));
  EXPECT_EQ("", err_);
  EXPECT_NE(std::string::npos, out_.find("20 files, 100000 bytes in")) << out_;

  // `script` gives the command a terminal; the bar is drawn there and cleared at the end.
  const std::string command = std::string(KV_KVTOOL) + " archive pack " + dir_ + "/b.cbf " + dir_ + "/tree";
  ASSERT_EQ(0, std::system(("script -qec '" + command + "' " + dir_ + "/typescript >/dev/null").c_str()));
  const std::string seen = kvtest::ReadFile(dir_ + "/typescript");
  EXPECT_NE(std::string::npos, seen.find("kvtool archive pack [")) << seen;
  EXPECT_NE(std::string::npos, seen.find("/20 files")) << seen;
  EXPECT_NE(std::string::npos, seen.find("\r\033[K")) << seen;
}

}  // namespace
