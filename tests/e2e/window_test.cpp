// The setup program on a display: the language dialog, the choice made with real clicks
// (xdotool), the installer's window, and the ends the user can choose. Screenshots of both
// windows are kept in the build tree's artefacts folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "bigfile/writer/bf_writer.h"
#include "kv_test_support.h"
#include "platform/w_file.h"
#include "platform/w_system.h"
#include "tests/app/fixture_files.h"

namespace {

const char kData[] =
    "#1000:\n#ENG ???\n"
    "#421:\n#ENG 3\n"
    "#300:\n#ENG Korvanta Setup\n"
    "#1:\n#ENG Play\n#2:\n#ENG Install\n#3:\n#ENG Remove\n#4:\n#ENG Readme\n#5:\n#ENG Exit\n";

// A host path as this test process opens it.
std::string Local(const std::string& unixPath) {
#ifdef _WIN32
  return kvtest::WindowsPath(unixPath);
#else
  return unixPath;
#endif
}

// A shell command of the display's tools; 0 when it succeeded. It goes through a script file:
// under Wine the emulator starts Unix programs as well, but a command line with quotes would not
// reach the shell as it was written, the search path is the Windows one, and the start does not
// wait for the end: the script leaves its status in a file, which is waited for (bounded).
int Shell(const std::string& command) {
  const std::string script = std::string(KV_ARTEFACTS) + "/command.sh";
  const std::string status = std::string(KV_ARTEFACTS) + "/command.status";
  std::error_code ignored;
  std::filesystem::remove(Local(status), ignored);
  kvtest::WriteFile(Local(script), "PATH=/usr/bin:/bin\n(\n" + command + "\n)\necho $? > " + status +
                                       ".part && mv " + status + ".part " + status + "\n");
#ifdef _WIN32
  kvtest::RunProcess("Z:\\usr\\bin\\dash", {script});
#else
  kvtest::RunProcess("/bin/sh", {script});
#endif
  for (int waited = 0; waited < 60000; waited += 50) {
    if (kvtest::FileExists(Local(status))) return std::atoi(kvtest::ReadFile(Local(status)).c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

struct Window {
  std::string id;
  int width = 0, height = 0;
};

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (DISPLAY)";
    scratch_ = kvtest::MakeScratchDir("e2e_window");
    ASSERT_FALSE(scratch_.empty());
    kvtest::SetEnv("KV_MACHINE", scratch_ + "/machine");
    kvtest::SetEnv("KV_MESSAGE_LOG", scratch_ + "/messages.txt");
    const std::filesystem::path program = KV_SETUP_EXE;
    program_ = scratch_ + "/" + program.filename().string();
    std::error_code ec;
    std::filesystem::copy_file(program, program_, ec);
    ASSERT_FALSE(ec) << ec.message();
    Pack();
  }
  void TearDown() override {
    if (runner_.joinable()) {
      Shell("xdotool search --name '^(Halvo-Installer|Korvanta Setup)$' windowkill");
      runner_.join();
    }
    if (scratch_.empty()) return;
    kvtest::UnsetEnv("KV_MESSAGE_LOG");
    kvtest::UnsetEnv("KV_MACHINE");
    kvtest::RemoveTree(scratch_);
  }
  // setup.cbf beside the program: base texts, two languages, the fonts.
  void Pack() {
    const std::string font8 = shelltest::Font(12), font15 = shelltest::Font(20);
    const std::map<std::string, std::string> files = {
        {"Data.txt", kData},
        {"Languages\\ENG.txt", "#2:\n#ENG Install\n"},
        {"Languages\\GER.txt", "#2:\n#GER Installieren\n"},
        {"tahoma08.fnt", font8},
        {"tahoma15.fnt", font15},
    };
    BFW_MemorySink sink;
    BFW_ArchiveWriter writer(&sink, BFW_Options{});
    ASSERT_EQ(writer.Begin(), W_OK);
    for (const auto& [name, bytes] : files) {
      BFW_FileInfo info;
      info.name = name;
      ASSERT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), W_OK);
    }
    ASSERT_EQ(writer.Finish(), W_OK);
    kvtest::WriteFile(scratch_ + "/setup.cbf", std::string(sink.bytes.begin(), sink.bytes.end()));
  }
  void Start() {
    done_ = false;
    runner_ = std::thread([this] {
      exitCode_ = kvtest::ExitCodeOf(kvtest::RunProcess(program_, {}));
      done_ = true;
    });
  }
  int Finish() {
    runner_.join();
    return exitCode_;
  }
  // Waits (bounded) for the shown window of that title and reads its size.
  Window WaitFor(const std::string& title) {
    const std::string out = std::string(KV_ARTEFACTS) + "/window.txt";
    std::filesystem::remove(Local(out));
    const int result = Shell("id=$(timeout 30 xdotool search --sync --onlyvisible --name '^" + title +
                             "$' | head -n 1) && [ -n \"$id\" ] && xdotool getwindowgeometry --shell $id > " + out);
    Window window;
    if (result != 0) {
      ADD_FAILURE() << "waiting for \"" << title << "\" ended with " << result;
      return window;
    }
    const std::string geometry = kvtest::ReadFile(Local(out));
    if (geometry.find("WINDOW=") == std::string::npos) ADD_FAILURE() << "no window in \"" << geometry << "\"";
    std::istringstream lines(geometry);
    for (std::string line; std::getline(lines, line);) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      if (key == "WINDOW") window.id = value;
      if (key == "WIDTH") window.width = std::atoi(value.c_str());
      if (key == "HEIGHT") window.height = std::atoi(value.c_str());
    }
    return window;
  }
  // A screenshot once the window shows more than a blank surface (bounded).
  bool Screenshot(const Window& window, const std::string& name) {
    const std::string png = std::string(KV_ARTEFACTS) + "/" + name;
    return Shell("for i in $(seq 100); do import -window " + window.id + " -depth 8 png:" + png +
                 " && [ $(convert " + png + " -format %k info:) -gt 2 ] && exit 0; sleep 0.1; done; exit 1") == 0;
  }
  // A left click at client coordinates; border is the frame the window system drew around them.
  bool Click(const Window& window, int border, int x, int y) {
    return Shell("xdotool mousemove --window " + window.id + " " + std::to_string(x + border) + " " +
                 std::to_string(y + border) + " click 1") == 0;
  }
  std::string Messages() const { return kvtest::ReadFile(scratch_ + "/messages.txt"); }

  std::string scratch_;
  std::string program_;
  std::thread runner_;
  std::atomic<bool> done_{false};
  std::atomic<int> exitCode_{-1000};
};

// The dialog for two candidates: 222 x 112; items from y 32, 15 high; Ok at (18, 78), Quit at
// (129, 78), 75 x 18. The installer's window: 640 x 284, the exit button at (35, 284 - 2 x 20)
// with the menu font of line height 20.
TEST_F(WindowRun, TheChosenLanguageLeadsToTheInstallerWindow) {
  Start();
  const Window dialog = WaitFor("Halvo-Installer");
  ASSERT_FALSE(dialog.id.empty()) << "no language dialog";
  const int dialogBorder = (dialog.width - 222) / 2;
  EXPECT_EQ(dialog.height - 112, 2 * dialogBorder);
  EXPECT_TRUE(Screenshot(dialog, "language_dialog.png"));
  ASSERT_TRUE(Click(dialog, dialogBorder, 40, 32 + 15 + 7));  // "Deutch"
  ASSERT_TRUE(Click(dialog, dialogBorder, 40, 86));           // "Ok"

  const Window main = WaitFor("Korvanta Setup");
  ASSERT_FALSE(main.id.empty()) << "no installer window";
  const int border = (main.width - 640) / 2;
  EXPECT_GE(border, 0);
  EXPECT_EQ(main.height - 284, 2 * border);
  EXPECT_TRUE(Screenshot(main, "installer_window.png"));
  ASSERT_TRUE(Click(main, border, 40, 250));  // "Exit"
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(Messages(), "");
  char temp[W_MAX_PATH];
  ASSERT_GT(W_GetTempPath(temp, sizeof temp), 0);
  EXPECT_EQ(W_GetFileAttributes((std::string(temp) + "setup.cbf").c_str()), W_INVALID_ATTRIBUTES);
}

TEST_F(WindowRun, QuitEndsWithoutAMessage) {
  Start();
  const Window dialog = WaitFor("Halvo-Installer");
  ASSERT_FALSE(dialog.id.empty()) << "no language dialog";
  const int border = (dialog.width - 222) / 2;
  ASSERT_TRUE(Click(dialog, border, 150, 86));  // "Quit"
  EXPECT_EQ(Finish(), kvtest::ExitCodeOf(-1));
  EXPECT_EQ(Messages(), "");
}

}  // namespace
