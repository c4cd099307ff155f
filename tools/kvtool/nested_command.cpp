/*
 * Runs a command group's command line inside this process through RunCommandLine, and for a quiet
 * run points descriptor 1 at /dev/null until that call returns.
 */
#include "tools/kvtool/nested_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace kvtool {

namespace {

// Standard output goes nowhere while it lives.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      close(null);
    }
  }
  ~QuietStdout() {
    // Flushed before the descriptor is restored, or text still buffered would appear on the real
    // output.
    std::fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, 1);
      close(saved_);
    }
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

int RunNested(CommandGroup group, std::vector<std::string> args, bool quiet) {
  args.insert(args.begin(), "kvtool");
  std::vector<char*> argv;
  // These pointers lead into args, which must not change from here on.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (!quiet) return RunCommandLine(group(), int(args.size()), argv.data());
  QuietStdout silence;
  return RunCommandLine(group(), int(args.size()), argv.data());
}

}  // namespace kvtool
