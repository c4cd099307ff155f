// The host with a real window (needs a display): real mouse input through the X server, posted
// keyboard and wheel messages, the picture in the window against the composed surface, closing,
// and the single-instance look-up of the installer's window class.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <string>
#include <thread>

#include "kv_test_support.h"
#include "platform/w_sync.h"
#include "tests/guib/host_window_cases.h"

using widgettest::HostTest;
using widgettest::Log;
using widgettest::Probe;

namespace {

using hostcases::kClass;

// Waits for a condition, pumping frames; bounded so that a failure cannot hang the run.
template <typename Condition>
bool FramesUntil(c_GUIB_MasterWindow* host, Condition done, int milliseconds = 5000) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < DWORD(milliseconds)) {
    host->Update();
    if (done()) return true;
    MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLEVENTS, MWMO_WAITALL);
  }
  return false;
}

bool Contains(const Log& log, const std::string& line) {
  for (const std::string& l : log)
    if (l == line) return true;
  return false;
}

// The X window that shows a Wine window, for the X tools.
std::string XWindowOf(HWND window) {
  const auto id = reinterpret_cast<uintptr_t>(GetPropA(window, "__wine_x11_whole_window"));
  return std::to_string(id);
}

// Runs one of the display's own tools to its end: steps of real input must not overtake each other.
int RunTool(const std::string& tool, const std::vector<std::string>& args) {
  std::string command = tool;
  for (const std::string& arg : args) command += " '" + arg + "'";
  return kvtest::RunHostShell(command);
}

class HostWindow : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    host->SetKeyStateReader(nullptr);  // the real keyboard
    back = Add("back", nullptr, 0, 0, widgettest::kHostWidth, widgettest::kHostHeight, 0xFF203040);
    left = Add("left", nullptr, 40, 30, 200, 120, 0xFFC03020);
    right = Add("right", nullptr, 300, 100, 250, 150, 0xD8A3BA69);
    Add("edge", right, 230, 130, 40, 40, 0xFF00FF00);  // reaches past its parent: clipped
    right->TakeFocus();
    const GUIB_OutputParams params{GUIB_WS_POPUPWINDOW, 0, kClass, "Korvanta", nullptr, nullptr};
    ASSERT_EQ(host->SetOutput(GUIB_OUTPUT_WINDOW, &params), W_OK)
        << "no window could be made: the test needs a display (DISPLAY)";
    window = static_cast<HWND>(host->GetWindowHandle());
    ASSERT_NE(window, nullptr);
    // The emulator maps the X window a while after the Win32 one is shown: input sent before it
    // is viewable goes to the root window and is lost. Shown as composed means mapped and drawn.
    ASSERT_TRUE(FramesUntil(host, [&] { return CompareScreenshot() == 0; }, 15000)) << "the window was never shown";
  }

  // Where the client area's (0, 0) is on the screen.
  POINT ClientOrigin() const {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return origin;
  }

  // The window's picture from the X server, compared with the composed surface. Returns the
  // number of client pixels that differ (-1 when no picture could be taken).
  int CompareScreenshot(int scale = 1) {
    const std::string unixPath = "/tmp/kv_host_window_" + std::to_string(GetCurrentProcessId()) + ".ppm";
    const std::string path = "Z:" + unixPath;
    DeleteFileA(path.c_str());
    if (RunTool("import", {"-window", XWindowOf(window), "-depth", "8", "ppm:" + unixPath}) != 0) return -1;
    hostcases::Picture shot;
    if (!hostcases::ParsePpm(kvtest::ReadFile(path), &shot)) return -1;
    // The X window may include the frame: find the client area in it.
    RECT outer;
    GetWindowRect(window, &outer);
    const POINT origin = ClientOrigin();
    int dx = origin.x - outer.left, dy = origin.y - outer.top;
    const c_GUIB_Bitmap* surface = host->GetComposedSurface();
    if (shot.width == surface->GetWidth() * scale && shot.height == surface->GetHeight() * scale) dx = dy = 0;
    const int differ = hostcases::CountDifferences(shot, dx, dy, surface, scale);
    if (differ < 0) return -1;
    // A picture that differs stays for a look; the last one is left when the test fails.
    if (differ == 0) DeleteFileA(path.c_str());
    else std::fprintf(stderr, "window picture %s differs in %d pixels\n", unixPath.c_str(), differ);
    return differ;
  }

  HWND window = nullptr;
  Probe* back = nullptr;
  Probe* left = nullptr;
  Probe* right = nullptr;
};

TEST_F(HostWindow, TheWindowHasTheHostsSizeClassAndTitle) {
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, widgettest::kHostWidth);
  EXPECT_EQ(client.bottom, widgettest::kHostHeight);
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  EXPECT_STREQ(name, kClass);
  EXPECT_STREQ(host->GetWindowClassName(), kClass);
  WCHAR title[32] = L"";
  GetWindowTextW(window, title, 32);
  EXPECT_STREQ(title, L"Korvanta");
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(host->GetOutputMode(), GUIB_OUTPUT_WINDOW);
  EXPECT_EQ(host->GetOutputScale(), 1);

  // Removing the output destroys the window and its class.
  EXPECT_EQ(host->SetOutput(GUIB_OUTPUT_NONE, nullptr), W_OK);
  EXPECT_FALSE(IsWindow(window));
  WNDCLASSA info;
  EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), kClass, &info));
}

TEST_F(HostWindow, TheWindowShowsTheComposedSurface) {
  int differ = -1;
  const bool same = FramesUntil(host, [&] { return (differ = CompareScreenshot()) == 0; }, 10000);
  EXPECT_TRUE(same) << differ << " pixels differ";
  // A change is shown after the next frame.
  left->SetColour(0xFF1060F0);
  EXPECT_TRUE(FramesUntil(host, [&] { return (differ = CompareScreenshot()) == 0; }, 10000)) << differ;
  EXPECT_EQ(host->GetComposedSurface()->ReadPixel(50, 40) & 0x00FFFFFF, 0x1060F0u);
}

TEST_F(HostWindow, RealMouseInputArrivesInClientCoordinates) {
  ASSERT_TRUE(FramesUntil(host, [] { return true; }));
  const POINT origin = ClientOrigin();
  const std::string x = std::to_string(origin.x + 60), y = std::to_string(origin.y + 45);
  ASSERT_EQ(RunTool("xdotool", {"mousemove", x, y}), 0);
  EXPECT_TRUE(FramesUntil(host, [&] { return Contains(log, "left:move 20,15"); })) << ::testing::PrintToString(log);
  ASSERT_EQ(RunTool("xdotool", {"click", "1"}), 0);
  EXPECT_TRUE(FramesUntil(host, [&] { return Contains(log, "left:lup 20,15"); })) << ::testing::PrintToString(log);
  EXPECT_TRUE(Contains(log, "left:ldown 20,15"));
  EXPECT_EQ(host->GetHovered(), left);
  EXPECT_EQ(host->GetButtons() & GUIB_BUTTON_LEFT, 0u);

  // Moving onto another widget moves the hover.
  ASSERT_EQ(RunTool("xdotool", {"mousemove", std::to_string(origin.x + 310), std::to_string(origin.y + 110)}), 0);
  EXPECT_TRUE(FramesUntil(host, [&] { return Contains(log, "right:move 10,10"); })) << ::testing::PrintToString(log);
  EXPECT_TRUE(Contains(log, "left:leave"));
}

TEST_F(HostWindow, RealInputArrivesAsTheSharedTableSays) {
  ASSERT_TRUE(FramesUntil(host, [] { return true; }));
  const POINT origin = ClientOrigin();
  for (const hostcases::Case& c : hostcases::InputCases()) {
    SCOPED_TRACE(c.name);
    // Longer than the double-click time: no click pairs up with the previous case's.
    FramesUntil(host, [] { return false; }, 600);
    log.clear();
    for (const hostcases::Step& step : c.steps) {
      ASSERT_EQ(RunTool("xdotool", hostcases::ToolArgs(step, origin.x, origin.y, XWindowOf(window))), 0);
      FramesUntil(host, [] { return false; }, 20);
    }
    FramesUntil(host, [&] { return hostcases::WithoutPointer(log).size() >= c.expected.size(); }, 3000);
    FramesUntil(host, [] { return false; }, 100);  // nothing more may follow
    EXPECT_EQ(hostcases::WithoutPointer(log), c.expected);
  }
}

TEST_F(HostWindow, PostedMessagesAreTranslatedAsTheTableSays) {
  host->SetKeyStateReader(widgettest::ReadKey);  // no lock key of the machine in the codes
  ASSERT_TRUE(FramesUntil(host, [] { return true; }));
  const POINT origin = ClientOrigin();
  log.clear();
  PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageA(window, WM_CHAR, 13, 0);
  PostMessageA(window, WM_CHAR, 'q', 0);
  PostMessageA(window, WM_CHAR, 0xE9, 0);
  PostMessageA(window, WM_RBUTTONDBLCLK, 0, MAKELPARAM(320, 120));
  PostMessageA(window, WM_MBUTTONDBLCLK, 0, MAKELPARAM(320, 120));
  PostMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(320, 120));
  PostMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-240)), MAKELPARAM(origin.x + 330, origin.y + 130));
  ASSERT_TRUE(FramesUntil(host, [&] { return Contains(log, "right:wheel 30,30"); })) << ::testing::PrintToString(log);
  // The real pointer may rest over the window too: its moves and hover changes are left out.
  const Log expected{"right:keydown 0xd", "right:keydown 0x10071", "right:rdown 20,20", "right:rup 20,20",
                     "right:wheel 30,30"};
  Log seen;
  for (const std::string& line : log) {
    const bool pointer = line.find(":move") != std::string::npos || line.find(":enter") != std::string::npos ||
                         line.find(":leave") != std::string::npos;
    if (line.rfind("right:", 0) == 0 && !pointer) seen.push_back(line);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(GUIB_GetWheelSteps(host->GetButtons()), -2);

  // Closing the window ends the frames.
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(FramesUntil(host, [&] { return host->IsClosed() != 0; }));
  EXPECT_EQ(host->Update(), 0);
}

TEST_F(HostWindow, ASecondStartRaisesThisWindowSilently) {
  const std::string scratch = kvtest::MakeScratchDir("host_instance");
  const std::string messages = scratch + "\\messages.txt";
  kvtest::SetEnv("KV_MESSAGE_LOG", messages);
  struct Mutex {
    W_Handle handle = W_NamedMutexCreate("KV_INSTALLER", nullptr);
    ~Mutex() {
      if (handle) W_MutexClose(handle);
    }
  } mutex;
  ASSERT_NE(0u, mutex.handle) << "the mutex could not be made: error " << GetLastError();
  EnableWindow(window, FALSE);

  // The second process talks to this window (EnableWindow waits for WM_ENABLE): the frames go
  // on while another thread waits for it.
  std::atomic<int> exitCode{-1000};
  std::atomic<bool> done{false};
  std::thread child([&] {
    exitCode = kvtest::RunProcess(KV_SETUP_EXE, {});
    done = true;
  });
  const bool ended = FramesUntil(host, [&] { return done.load(); }, 60000);
  child.join();
  EXPECT_TRUE(ended);
  EXPECT_EQ(kvtest::ExitCodeOf(-1), kvtest::ExitCodeOf(exitCode));
  EXPECT_TRUE(IsWindowEnabled(window));
  EXPECT_FALSE(kvtest::FileExists(messages));
  kvtest::UnsetEnv("KV_MESSAGE_LOG");
  kvtest::RemoveTree(scratch);
}

// The pointer leaving the window ends the hover of the widget it left.
TEST_F(HostWindow, TheHoverEndsWhenThePointerLeavesTheWindow) {
  const POINT origin = ClientOrigin();
  ASSERT_EQ(RunTool("xdotool", {"mousemove", std::to_string(origin.x + 60), std::to_string(origin.y + 45)}), 0);
  ASSERT_TRUE(FramesUntil(host, [&] { return host->GetHovered() == left; })) << ::testing::PrintToString(log);
  ASSERT_GT(origin.x, 2) << "the window must leave room beside it on the screen";
  ASSERT_EQ(RunTool("xdotool", {"mousemove", std::to_string(origin.x - 2), std::to_string(origin.y + 45)}), 0);
  EXPECT_TRUE(FramesUntil(host, [&] { return host->GetHovered() == nullptr; })) << ::testing::PrintToString(log);
  EXPECT_TRUE(Contains(log, "left:leave"));
}

// At two and three times the size every surface pixel shows as a square, and real pointer input
// arrives on the surface: a move over a probe, a click on the button of a message box.
TEST_F(HostWindow, AScaledWindowShowsTheSurfaceReplicatedAndMapsInputBack) {
  host->SetSize(320, 180);  // three times that fits the test display
  const GUIB_OutputParams params{GUIB_WS_POPUPWINDOW, 0, kClass, "Scaled", nullptr, nullptr};
  for (int scale : {2, 3}) {
    SCOPED_TRACE(scale);
    host->SetOutputScale(scale);
    ASSERT_EQ(host->SetOutput(GUIB_OUTPUT_WINDOW, &params), W_OK);
    EXPECT_EQ(host->GetOutputScale(), scale);
    window = static_cast<HWND>(host->GetWindowHandle());
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 320 * scale);
    EXPECT_EQ(client.bottom, 180 * scale);
    int differ = -1;
    ASSERT_TRUE(FramesUntil(host, [&] { return (differ = CompareScreenshot(scale)) == 0; }, 15000)) << differ;
    const POINT origin = ClientOrigin();
    log.clear();
    // The last window pixel of surface pixel (60, 45).
    ASSERT_EQ(RunTool("xdotool", {"mousemove", std::to_string(origin.x + 61 * scale - 1),
                                  std::to_string(origin.y + 46 * scale - 1)}),
              0);
    EXPECT_TRUE(FramesUntil(host, [&] { return Contains(log, "left:move 20,15"); })) << ::testing::PrintToString(log);

    uint32_t answer = GUIB_MB_NONE;
    int32_t yesX = 0, yesY = 0;
    hostcases::OpenYesNoBox(host, &answer, &yesX, &yesY);
    EXPECT_TRUE(FramesUntil(host, [&] { return (differ = CompareScreenshot(scale)) == 0; }, 10000)) << differ;
    ASSERT_EQ(RunTool("xdotool", {"mousemove", std::to_string(origin.x + yesX * scale),
                                  std::to_string(origin.y + yesY * scale), "click", "1"}),
              0);
    EXPECT_TRUE(FramesUntil(host, [&] { return answer == GUIB_MB_YES; }));
    FramesUntil(host, [] { return false; }, 600);  // no double click with the next round
  }
}

}  // namespace
