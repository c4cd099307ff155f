// The host window's queue while a launched program runs: closing messages reach the window and
// end the wait, everything else is dropped.
#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/w_shell.h"
#include "tests/installer/inst_fixture.h"

namespace {

int g_Closes = 0;
int g_Others = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CLOSE) {
    ++g_Closes;
    return 0;  // the window stays, as a hidden installer window would until its main loop runs
  }
  if (message >= WM_USER) ++g_Others;
  return DefWindowProcA(window, message, w, l);
}

// A window of its own that needs no display.
HWND MakeWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "KV_DrainTest";
  RegisterClassA(&windowClass);
  return CreateWindowA("KV_DrainTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
}

class Drain : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    window_ = MakeWindow();
    ASSERT_NE(window_, nullptr);
    g_Closes = g_Others = 0;
  }
  void TearDown() override {
    INST_SetMessageDrain(nullptr, nullptr);
    if (window_) DestroyWindow(window_);
    InstallerTest::TearDown();
  }
  HWND window_ = nullptr;
};

TEST_F(Drain, ClosingMessagesAreDispatchedAndOthersDropped) {
  const auto handle = reinterpret_cast<uintptr_t>(window_);
  PostMessageA(window_, WM_USER + 1, 0, 0);
  PostMessageA(window_, WM_USER + 2, 0, 0);
  EXPECT_EQ(W_DrainWindowMessages(handle), 0);
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, window_, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(g_Others, 0);

  PostMessageA(window_, WM_USER + 1, 0, 0);
  PostMessageA(window_, WM_CLOSE, 0, 0);
  PostMessageA(window_, WM_USER + 3, 0, 0);
  EXPECT_EQ(W_DrainWindowMessages(handle), 1);
  EXPECT_EQ(g_Closes, 1);
  EXPECT_EQ(g_Others, 0);
  // What came after the close stays for the main loop.
  ASSERT_TRUE(PeekMessageA(&message, window_, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_USER + 3));
  EXPECT_EQ(W_DrainWindowMessages(0), 0);
}

// The installer window closed while the program runs: the launcher returns at its next look at
// the queue and the program goes on.
TEST_F(Drain, AClosedWindowEndsTheLaunchersWait) {
  const std::string dir = "Extras\\" + mark_;
  const std::string program = dir + "\\" + mark_ + ".EXE";
  MountArchive({{program, ProgramBytes()}, {dir + "\\" + mark_ + ".HOLD", ""}});
  INST_SetMessageDrain([](void* window) { return W_DrainWindowMessages(reinterpret_cast<uintptr_t>(window)); },
                       window_);
  PostMessageA(window_, WM_CLOSE, 0, 0);
  ASSERT_EQ(INST_RunProgram(program.c_str(), dir.c_str()), 1);
  EXPECT_EQ(g_Closes, 1);
  EXPECT_FALSE(Exists(temp_ + mark_ + ".DONE"));
  const W_Handle release = W_FileCreate((temp_ + mark_ + ".RELEASE").c_str());
  ASSERT_NE(release, 0u);
  W_FileClose(release);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Exists(temp_ + mark_ + ".DONE") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(Exists(temp_ + mark_ + ".DONE"));
  for (const char* suffix : {".RAN", ".DONE", ".RELEASE"}) W_FileDelete((temp_ + mark_ + suffix).c_str());
}

}  // namespace
