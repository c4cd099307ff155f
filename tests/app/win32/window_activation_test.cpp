// A second start while the first instance shows its window: that window is enabled and brought
// to the front, and the second process ends with -1 without any message.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kv_test_support.h"
#include "platform/w_sync.h"

namespace {

HWND CreateDisabledWindowOfClass(const char* className) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);
  HWND window = CreateWindowA(className, "first instance", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                              nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window) EnableWindow(window, FALSE);
  return window;
}

}  // namespace

TEST(SingleInstanceWindow, SecondStartRaisesTheFirstWindowSilently) {
  const std::string scratch = kvtest::MakeScratchDir("activation");
  const std::string messages = scratch + "\\messages.txt";
  kvtest::SetEnv("KV_MESSAGE_LOG", messages);

  // Released however the test ends, so that a failure here cannot refuse the next test's start.
  struct Held {
    W_Handle mutex = W_NamedMutexCreate("KV_INSTALLER", nullptr);
    HWND window = CreateDisabledWindowOfClass("KV_Inst_WND_Class");
    ~Held() {
      if (window) DestroyWindow(window);
      if (mutex) W_MutexClose(mutex);
    }
  } held;
  HWND window = held.window;
  ASSERT_NE(0u, held.mutex);
  ASSERT_NE(nullptr, window) << "no window could be made: the test needs a display (DISPLAY)";
  ASSERT_FALSE(IsWindowEnabled(window));

  // The second process sends messages to our window (EnableWindow waits for WM_ENABLE), so this
  // thread keeps pumping while another one waits for the child.
  std::atomic<int> exitCode{-1000};
  std::atomic<bool> done{false};
  std::thread child([&] {
    exitCode = kvtest::RunProcess(KV_SETUP_EXE, {});
    done = true;
  });
  for (MSG msg; !done;) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
  child.join();
  EXPECT_EQ(kvtest::ExitCodeOf(-1), kvtest::ExitCodeOf(exitCode));
  EXPECT_TRUE(IsWindowEnabled(window));
  EXPECT_FALSE(kvtest::FileExists(messages));

  kvtest::UnsetEnv("KV_MESSAGE_LOG");
  kvtest::RemoveTree(scratch);
}
