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

#include "kv_test_support.h"
#include "tests/e2e/program_folder.h"
#include "platform/w_file.h"
#include "platform/w_registry.h"
#include "platform/w_system.h"
#include "tests/app/fixture_files.h"

namespace {

const char kData[] =
    "#1000:\n#ENG ???\n"
    "#421:\n#ENG 3\n"
    "#300:\n#ENG Korvanta Setup\n"
    "#1:\n#ENG Play\n#2:\n#ENG Install\n#3:\n#ENG Remove\n#4:\n#ENG Readme\n#5:\n#ENG Exit\n";

// An archive of the files at the path.
void WriteArchive(const std::string& path, const std::map<std::string, std::string>& files) {
  kvtest::WriteFile(path, shelltest::ArchiveBytes({files.begin(), files.end()}));
}

struct Window {
  std::string id;
  int width = 0, height = 0;
};

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (DISPLAY)";
    ASSERT_TRUE(folder_.Make("e2e_window"));
    scratch_ = folder_.scratch;
    program_ = folder_.program;
    Pack();
  }
  void TearDown() override {
    if (runner_.joinable()) {
      EndProgram();
      runner_.join();
    }
    if (!folder_.scratch.empty()) folder_.Remove();
  }
  // setup.cbf beside the program: base texts, two languages, the fonts.
  void Pack() {
    WriteArchive(scratch_ + "/setup.cbf", {{"Data.txt", kData},
                                          {"Languages\\ENG.txt", "#2:\n#ENG Install\n"},
                                          {"Languages\\GER.txt", "#2:\n#GER Installieren\n"},
                                          {"tahoma08.fnt", shelltest::Font(12)},
                                          {"tahoma15.fnt", shelltest::Font(20)}});
  }
  void Start() {
    done_ = false;
    runner_ = std::thread([this] {
      exitCode_ = kvtest::ExitCodeOf(kvtest::RunProcess(program_, {}));
      done_ = true;
    });
  }
  // The program's exit code once it has ended by itself (bounded: a program that hangs is ended
  // and the run fails).
  int Finish() {
    for (int waited = 0; !done_ && waited < 60000; waited += 50)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool ended = done_;
    if (!ended) EndProgram();
    runner_.join();
    EXPECT_TRUE(ended) << "the program did not end";
    return exitCode_;
  }
  // Ends the program started from this test's folder, whatever state it is in, so that it can
  // hold neither the test run nor the installer's mutex. Both builds show the folder's unique
  // name in the process's command line.
  void EndProgram() {
    const std::string folder = scratch_.substr(scratch_.find_last_of("/\\") + 1);
    kvtest::RunHostShell("pkill -KILL -f '" + folder + "'");
  }
  // Waits (bounded) for the shown window of that title and reads its size.
  Window WaitFor(const std::string& title) {
    const std::string out = std::string(KV_ARTEFACTS) + "/window.txt";
    std::filesystem::remove(kvtest::LocalPath(out));
    const int result = kvtest::RunHostShell("id=$(timeout 30 xdotool search --sync --onlyvisible --name '^" + title +
                             "$' | head -n 1) && [ -n \"$id\" ] && xdotool getwindowgeometry --shell $id > " + out);
    Window window;
    if (result != 0) {
      ADD_FAILURE() << "waiting for \"" << title << "\" ended with " << result;
      return window;
    }
    const std::string geometry = kvtest::ReadFile(kvtest::LocalPath(out));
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
    return kvtest::RunHostShell("for i in $(seq 100); do import -window " + window.id + " -depth 8 png:" + png +
                 " && [ $(convert " + png + " -format %k info:) -gt 2 ] && exit 0; sleep 0.1; done; exit 1") == 0;
  }
  // A left click at client coordinates; border is the frame the window system drew around them.
  // Two quick clicks at one place are a double click, whose second half the wizard's buttons take
  // as nothing: a click at the place of the one before lands a few pixels beside it, outside the
  // double-click rectangle (4 x 4), still on the same button.
  bool Click(const Window& window, int border, int x, int y) {
    if (x == lastX_ && y == lastY_) x += 6;
    lastX_ = x, lastY_ = y;
    return kvtest::RunHostShell("xdotool mousemove --window " + window.id + " " + std::to_string(x + border) + " " +
                 std::to_string(y + border) + " click 1") == 0;
  }
  int lastX_ = -1, lastY_ = -1;
  std::string Messages() const { return folder_.Messages(); }

  e2etest::ProgramFolder folder_;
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

// ---- The wizard from end to end ------------------------------------------------------------------
// One language (no dialog), two disks, the option pages without extra programs. The installer's
// window with the test fonts (default line 12, menu line 20): the step buttons at x 35 from
// y 80, 23 apart (Install or Remove second), Exit at y 244; Next at (548, 247) and Previous at
// (548, 222), 75 x 18; the normal page at (250, 97), 292 x 160, whose check box after a pinned
// one-line text stands at y 80 with its box at (29, 82), 10 x 10.
class WizardRun : public WindowRun {
 protected:
  void SetUp() override {
    WindowRun::SetUp();
    if (IsSkipped()) return;
    unique_ = scratch_.substr(scratch_.find_last_of("/\\") + 1);
    name_ = "Korvanta " + unique_;
    const std::string data = std::string(kData) +
                             "#13:\n#ENG Next\n#14:\n#ENG Back\n#15:\n#ENG Cancel\n#10:\n#ENG Copy\n#11:\n#ENG Agree\n"
                             "#140:\n#ENG Remove it?\n#141:\n#ENG Yes\n"
                             "#301:\n#ENG NONE\n#302:\n#ENG NONE\n#308:\n#ENG 1\n#309:\n#ENG 2\n"
                             "#400:\n#ENG Korvanta.exe\n#402:\n#ENG Korvanta\n#407:\n#ENG Uninstall.exe\n"
                             "#408:\n#ENG Uninstall\n#411:\n#ENG NONE\n#413:\n#ENG Install Path\n#414:\n#ENG\n"
                             "#441:\n#ENG NONE\n"
                             "#401:\n#ENG " + name_ + "\n#404:\n#ENG " + name_ + "\n#405:\n#ENG " + name_ + "\n";
    WriteArchive(scratch_ + "/setup.cbf", {{"Data.txt", data},
                                          {"Languages\\ENG.txt", "#2:\n#ENG Install\n"},
                                          {"Languages\\ENG.fnt", shelltest::Font(12)},
                                          {"tahoma08.fnt", shelltest::Font(12)},
                                          {"tahoma15.fnt", shelltest::Font(20)}});
    WriteArchive(scratch_ + "/disk01.cbf", {{"disk01\\Korvanta.exe", disk1_}, {"disk01\\CFG\\Options.cfg", "volume=7"}});
    WriteArchive(scratch_ + "/disk02.cbf", {{"disk02\\Saves\\Readme.txt", disk2_}});
  }
  void TearDown() override {
    WindowRun::TearDown();
    // What a failed run may have left in the shared registry and folders.
    W_RegDeleteTree(EntryKey().c_str());
    W_RegDeleteTree("SOFTWARE\\Halvorin\\Korvanta - unknown version");
  }
  std::string EntryKey() const { return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name_; }
  // The registered uninstaller, unquoted, or empty while there is none (bounded wait when asked).
  std::string Uninstaller(int waitSeconds = 0) const {
    for (int waited = 0;; waited += 100) {
      const W_Handle key = W_RegOpenKey(EntryKey().c_str());
      char text[W_MAX_PATH] = "";
      if (key) {
        W_RegGetValue(key, "UninstallString", text, sizeof text - 1);
        W_RegCloseKey(key);
      }
      std::string value = text;
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      if (!value.empty() || waited >= waitSeconds * 1000) return value;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  std::string InstalledFile(const std::string& windowsPath) const {
    const W_Handle file = W_FileOpen(windowsPath.c_str(), W_ACCESS_READ, 0);
    if (!file) return "<missing>";
    char buffer[256];
    uint32_t got = 0;
    W_FileRead(file, buffer, sizeof buffer, &got);
    W_FileClose(file);
    return std::string(buffer, got);
  }
  std::string HostPath(const std::string& windowsPath) const { return folder_.HostPath(windowsPath); }

  std::string unique_, name_;
  std::string disk1_ = "the game's program", disk2_ = "saved games go here";
};

TEST_F(WizardRun, InstallsFromTwoDisksAndTheInstalledCopyRemovesIt) {
  Start();
  Window main = WaitFor("Korvanta Setup");
  ASSERT_FALSE(main.id.empty()) << "no installer window";
  int border = (main.width - 640) / 2;
  ASSERT_TRUE(Screenshot(main, "wizard_start.png"));
  ASSERT_TRUE(Click(main, border, 45, 113));  // "Install"
  // License, directory, links; the network page where the library is missing; ready.
  const int nexts = 4 + (INST_HasNatHelper() ? 0 : 1);
  for (int i = 0; i < nexts; ++i) ASSERT_TRUE(Click(main, border, 585, 256));
  EXPECT_TRUE(Screenshot(main, "wizard_ready.png"));
  ASSERT_TRUE(Click(main, border, 585, 256));  // the copy starts
  const std::string uninstaller = Uninstaller(60);
  ASSERT_FALSE(uninstaller.empty()) << "the installation was not registered";
  const std::string dir = uninstaller.substr(0, uninstaller.find_last_of('\\') + 1);
  EXPECT_EQ(InstalledFile(dir + "korvanta.exe"), disk1_);
  EXPECT_EQ(InstalledFile(dir + "saves\\readme.txt"), disk2_);
  EXPECT_EQ(InstalledFile(dir + "cfg\\options.cfg"), "volume=7");
  EXPECT_TRUE(Screenshot(main, "wizard_copied.png"));
  ASSERT_TRUE(Click(main, border, 585, 256));  // to the installed page
  ASSERT_TRUE(Click(main, border, 40, 250));   // "Exit"
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(Messages(), "");

  // The installed copy is the uninstaller; confirm, keep nothing of the defaults' choice.
  program_ = HostPath(uninstaller);
  Start();
  main = WaitFor("Korvanta Setup");
  ASSERT_FALSE(main.id.empty()) << "no uninstaller window";
  border = (main.width - 640) / 2;
  ASSERT_TRUE(Screenshot(main, "uninstall_start.png"));
  ASSERT_TRUE(Click(main, border, 45, 113));          // "Remove"
  ASSERT_TRUE(Click(main, border, 250 + 29 + 5, 97 + 80 + 7));  // "Yes"
  ASSERT_TRUE(Click(main, border, 585, 256));         // to the keep choices
  ASSERT_TRUE(Click(main, border, 585, 256));         // remove, keeping settings and saves
  EXPECT_TRUE(Screenshot(main, "uninstall_done.png"));
  ASSERT_TRUE(Click(main, border, 40, 250));  // "Exit"
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(Uninstaller(), "");
  EXPECT_EQ(InstalledFile(dir + "korvanta.exe"), "<missing>");
  EXPECT_EQ(InstalledFile(dir + "cfg\\options.cfg"), "volume=7");
  EXPECT_EQ(InstalledFile(dir + "saves\\readme.txt"), disk2_);
  kvtest::RemoveTree(HostPath(dir));
}

}  // namespace
