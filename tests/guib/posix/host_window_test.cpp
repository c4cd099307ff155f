// The host with a real X11 window (needs a display, skipped without DISPLAY): its size, place,
// title and class, the picture against the composed surface, the shared table of real input
// through xdotool, closing from the window manager, the main loop's wait, and a second start of
// the program that raises this window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "kv_test_support.h"
#include "platform/w_sync.h"
#include "platform/w_system.h"
#include "tests/guib/host_window_cases.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using widgettest::HostTest;

namespace {

// Lets the unique_ptr in the fixture close the tests' own connection to the X server.
struct DisplayClose {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
// Xlib's default handler ends the process on a protocol error. The tests ask for the attributes of
// windows that are already destroyed, which raises BadWindow; with this handler
// XGetWindowAttributes just returns 0.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Runs frames of the host until the condition holds or the time is up, and checks the condition
// after each Update, so it sees what that frame did. The wait gives up the processor for up to 10
// ms but ends early on input. A condition that is constantly false turns this into a plain "keep
// the window running for so long", which several tests use as a pause.
template <typename Condition>
bool FramesUntil(c_GUIB_MasterWindow* host, Condition done, int milliseconds = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    host->Update();
    if (done()) return true;
    W_WaitForInput(10);
  }
  return false;
}

// Reads a text property; a missing property and a failed request both give an empty string. The
// length 1024 counts 32-bit units, so at most 4096 bytes are read. The item count is used as a
// byte count, which holds for properties of format 8, such as strings.
std::string Property(Display* d, Window w, const char* name) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) != Success || !data)
    return {};
  std::string value(reinterpret_cast<char*>(data), count);
  XFree(data);
  return value;
}

// Shows the host in a real window and looks at that window through a second connection, x, as
// another program would. The tests give input through xdotool and compare pictures taken by
// import, then run frames so that the host can react.
class X11HostWindow : public HostTest {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    // The skip returns from SetUp before the host or a connection is made, and the test body does
    // not run.
    if (!display || !*display) GTEST_SKIP() << "DISPLAY is not set: these tests need an X server (scripts/test.sh starts Xvfb)";
    HostTest::SetUp();
    host->SetKeyStateReader(nullptr);  // the real keyboard
    scene.back = Add("back", nullptr, 0, 0, widgettest::kHostWidth, widgettest::kHostHeight, 0xFF203040);
    scene.left = Add("left", nullptr, 40, 30, 200, 120, 0xFFC03020);
    scene.right = Add("right", nullptr, 300, 100, 250, 150, 0xD8A3BA69);
    // At (230, 130) with a size of 40 x 40 it would end at (270, 170) in a parent of 250 x 150, so
    // a 20 x 20 corner remains visible.
    Add("edge", scene.right, 230, 130, 40, 40, 0xFF00FF00);  // reaches past its parent: clipped
    scene.right->TakeFocus();
    const GUIB_OutputParams params{GUIB_WS_POPUPWINDOW, 0, hostcases::kClass, nullptr, u"Korvanta \u00e9t\u00e9 \u2013 Setup",
                                   nullptr};
    ASSERT_EQ(host->SetOutput(GUIB_OUTPUT_WINDOW, &params), W_OK);
    window = Window(reinterpret_cast<uintptr_t>(host->GetWindowHandle()));
    ASSERT_NE(window, Window(None));
    x.reset(XOpenDisplay(nullptr));
    ASSERT_NE(x, nullptr);
    // The handler belongs to the whole process, not to one connection.
    XSetErrorHandler(IgnoreXError);
    // Mapped and drawn before the tests look at it.
    ASSERT_TRUE(FramesUntil(host, [&] {
      XWindowAttributes a;
      return XGetWindowAttributes(x.get(), window, &a) && a.map_state == IsViewable;
    }));
  }

  // The window's (0, 0) in screen coordinates. xdotool moves the pointer on the screen, so the
  // tests add this origin to each client position.
  void ClientOrigin(int* ox, int* oy) {
    Window child;
    XTranslateCoordinates(x.get(), window, DefaultRootWindow(x.get()), 0, 0, ox, oy, &child);
  }

  // Returns the exit code of xdotool; the callers take 0 as success.
  int Tool(const std::vector<std::string>& args) { return kvtest::RunProcess("/usr/bin/xdotool", args); }

  // Returns the number of pixels that differ from the composed surface, or -1 when the picture
  // could not be taken or read, so 0 alone means a match. The process id in the name keeps
  // parallel runs apart. Repeated calls overwrite the same file, and it is deleted on a match, so
  // after a failure the last differing picture is left to look at.
  int CompareScreenshot(int scale = 1) {
    const std::string path = "/tmp/kv_x11_host_window_" + std::to_string(getpid()) + ".ppm";
    if (kvtest::RunProcess("/usr/bin/import", {"-window", std::to_string(window), "-depth", "8", "ppm:" + path}) != 0)
      return -1;
    hostcases::Picture shot;
    if (!hostcases::ParsePpm(kvtest::ReadFile(path), &shot)) return -1;
    const int differ = hostcases::CountDifferences(shot, 0, 0, host->GetComposedSurface(), scale);
    if (differ == 0) std::remove(path.c_str());
    return differ;
  }

  hostcases::Scene scene{};
  Window window = None;
  std::unique_ptr<Display, DisplayClose> x;
};

TEST_F(X11HostWindow, TheWindowHasTheHostsSizePlaceTitleAndClassAndCannotBeResized) {
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(x.get(), window, &a));
  EXPECT_EQ(a.width, widgettest::kHostWidth);
  EXPECT_EQ(a.height, widgettest::kHostHeight);
  int ox = 0, oy = 0;
  ClientOrigin(&ox, &oy);
  // Centred (without a window manager nothing moves it).
  const Screen* screen = DefaultScreenOfDisplay(x.get());
  EXPECT_EQ(ox, (screen->width - widgettest::kHostWidth) / 2);
  EXPECT_EQ(oy, (screen->height - widgettest::kHostHeight) / 2);
  // The property holds UTF-8 while the title was given as UTF-16: U+00E9 becomes the bytes C3 A9
  // and U+2013 becomes E2 80 93.
  EXPECT_EQ(Property(x.get(), window, "_NET_WM_NAME"), "Korvanta \xc3\xa9t\xc3\xa9 \xe2\x80\x93 Setup");
  EXPECT_EQ(Property(x.get(), window, "_KV_WINDOW_CLASS"), hostcases::kClass);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(x.get(), window, &hints, &supplied));
  // X has no flag for a fixed size; a window says it by giving equal minimum and maximum sizes, so
  // both hints must be present.
  EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
  EXPECT_EQ(hints.min_width, widgettest::kHostWidth);
  EXPECT_EQ(hints.max_width, widgettest::kHostWidth);
  EXPECT_EQ(hints.min_height, widgettest::kHostHeight);
  EXPECT_EQ(hints.max_height, widgettest::kHostHeight);
  EXPECT_STREQ(host->GetWindowClassName(), hostcases::kClass);
  EXPECT_EQ(host->GetOutputScale(), 1);

  // Removing the output destroys the window.
  EXPECT_EQ(host->SetOutput(GUIB_OUTPUT_NONE, nullptr), W_OK);
  XSync(x.get(), False);
  // Asking for a destroyed window is an X error; IgnoreXError swallows it and the call returns 0.
  EXPECT_FALSE(XGetWindowAttributes(x.get(), window, &a));
}

TEST_F(X11HostWindow, TheWindowShowsTheComposedSurface) {
  // Kept outside the condition so that the failure message can show the count of the last attempt.
  int differ = -1;
  EXPECT_TRUE(FramesUntil(host, [&] { return (differ = CompareScreenshot()) == 0; }, 10000)) << differ << " pixels differ";
  scene.left->SetColour(0xFF1060F0);
  EXPECT_TRUE(FramesUntil(host, [&] { return (differ = CompareScreenshot()) == 0; }, 10000)) << differ;
  // The left probe starts at (40, 30), so (50, 40) lies inside it. The mask drops the alpha byte
  // and compares the colour alone.
  EXPECT_EQ(host->GetComposedSurface()->ReadPixel(50, 40) & 0x00FFFFFF, 0x1060F0u);

  // An exposed part is painted again from the surface, without a new composition.
  XWindowAttributes a;
  XGetWindowAttributes(x.get(), window, &a);
  XSetWindowAttributes cover{};
  cover.background_pixel = 0xFFFFFF;
  int ox = 0, oy = 0;
  ClientOrigin(&ox, &oy);
  // The cover lies over client pixels (20, 20) to (319, 219). Destroying it makes the server
  // report that part as exposed, and the picture must match again although no widget has changed.
  const Window over = XCreateWindow(x.get(), DefaultRootWindow(x.get()), ox + 20, oy + 20, 300, 200, 0, CopyFromParent,
                                    InputOutput, CopyFromParent, CWBackPixel, &cover);
  XMapRaised(x.get(), over);
  XSync(x.get(), False);
  XDestroyWindow(x.get(), over);
  XSync(x.get(), False);
  EXPECT_TRUE(FramesUntil(host, [&] { return (differ = CompareScreenshot()) == 0; }, 10000)) << differ;
}

TEST_F(X11HostWindow, RealInputArrivesAsTheSharedTableSays) {
  int ox = 0, oy = 0;
  ClientOrigin(&ox, &oy);
  for (const hostcases::Case& c : hostcases::InputCases()) {
    SCOPED_TRACE(c.name);
    // Longer than the double-click time: no click pairs up with the previous case's.
    FramesUntil(host, [] { return false; }, 600);
    // Cleared after the pause, so that late messages of the previous case do not count for this
    // one.
    log.clear();
    for (const hostcases::Step& step : c.steps) {
      ASSERT_EQ(Tool(hostcases::ToolArgs(step, ox, oy, std::to_string(window))), 0);
      // Some frames after each step let its input reach the widgets before the next step is sent.
      FramesUntil(host, [] { return false; }, 20);
    }
    // Waits for as many entries as expected rather than for the right ones: a wrong entry then
    // shows up in the comparison below instead of as a time-out.
    FramesUntil(host, [&] { return hostcases::WithoutPointer(log).size() >= c.expected.size(); }, 3000);
    FramesUntil(host, [] { return false; }, 100);  // nothing more may follow
    EXPECT_EQ(hostcases::WithoutPointer(log), c.expected);
  }
}

TEST_F(X11HostWindow, PointerMovesAndWheelStepsArriveInClientCoordinates) {
  int ox = 0, oy = 0;
  ClientOrigin(&ox, &oy);
  ASSERT_EQ(Tool({"mousemove", std::to_string(ox + 60), std::to_string(oy + 45)}), 0);
  // The log has widget coordinates: the left probe is at (40, 30), so client (60, 45) becomes (20,
  // 15).
  EXPECT_TRUE(FramesUntil(host, [&] { return std::count(log.begin(), log.end(), "left:move 20,15") > 0; }))
      << ::testing::PrintToString(log);
  EXPECT_EQ(host->GetHovered(), scene.left);
  // X reports the wheel as buttons, and 5 is one step down, hence the -1 below. Client (310, 110)
  // is (10, 10) in the right probe at (300, 100).
  ASSERT_EQ(Tool({"mousemove", std::to_string(ox + 310), std::to_string(oy + 110), "click", "5"}), 0);
  EXPECT_TRUE(FramesUntil(host, [&] { return std::count(log.begin(), log.end(), "right:wheel 10,10") > 0; }));
  EXPECT_EQ(GUIB_GetWheelSteps(host->GetButtons()), -1);
  EXPECT_NE(std::count(log.begin(), log.end(), "left:leave"), 0);
}

TEST_F(X11HostWindow, TheKeyStateFollowsTheLocksAsGetKeyStateWould) {
  // Without a window argument xdotool sends keys to the window that has the focus, so the focus
  // must have arrived first.
  ASSERT_EQ(Tool({"windowfocus", "--sync", std::to_string(window)}), 0);
  FramesUntil(host, [] { return false; }, 50);
  // The lock belongs to the X server and may be on already, so the test works with the change and
  // not with a fixed state.
  const bool capsBefore = host->GetModifierState() & GUIB_KEY_CAPS_LOCK;
  ASSERT_EQ(Tool({"key", "Caps_Lock"}), 0);
  // The mask gives the flag's own bit, so it is turned into a bool before it is compared with one.
  EXPECT_TRUE(FramesUntil(host, [&] { return bool(host->GetModifierState() & GUIB_KEY_CAPS_LOCK) != capsBefore; }));
  log.clear();
  ASSERT_EQ(Tool({"key", "a"}), 0);
  // The key press above has reversed the lock. If it was on before, it is off now and the key
  // gives 'a' (0x61); otherwise it gives 'A' (0x41).
  const std::string typed = capsBefore ? "right:keydown 0x10061" : "right:keydown 0x10041";
  EXPECT_TRUE(FramesUntil(host, [&] { return std::count(log.begin(), log.end(), typed) > 0; }))
      << ::testing::PrintToString(log);
  // Puts the server's lock back, since it outlives this test.
  ASSERT_EQ(Tool({"key", "Caps_Lock"}), 0);
  EXPECT_TRUE(FramesUntil(host, [&] { return bool(host->GetModifierState() & GUIB_KEY_CAPS_LOCK) == capsBefore; }));
}

TEST_F(X11HostWindow, TheWindowManagersCloseEndsTheFrames) {
  // A window manager asks for closing with a WM_PROTOCOLS message that carries WM_DELETE_WINDOW.
  // The test sends the same message itself, so no window manager has to run.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(x.get(), "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = long(XInternAtom(x.get(), "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(x.get(), window, False, NoEventMask, &close);
  XFlush(x.get());
  EXPECT_TRUE(FramesUntil(host, [&] { return host->IsClosed() != 0; }));
  EXPECT_EQ(host->Update(), 0);
  XSync(x.get(), False);
  XWindowAttributes a;
  EXPECT_FALSE(XGetWindowAttributes(x.get(), window, &a));  // gone, as Windows destroys it
}

TEST_F(X11HostWindow, TheMainLoopsWaitWakesForInput) {
  // Takes up events still waiting from the start, which could otherwise end the wait below and
  // hide a missing wake-up.
  FramesUntil(host, [] { return false; }, 100);
  XEvent poke{};
  poke.xclient.type = ClientMessage;
  poke.xclient.window = window;
  poke.xclient.message_type = XInternAtom(x.get(), "KV_TEST_POKE", False);
  poke.xclient.format = 32;
  XSendEvent(x.get(), window, False, NoEventMask, &poke);
  // XSendEvent only puts the request in Xlib's buffer; without the flush it could stay there
  // during the whole wait.
  XFlush(x.get());
  const auto start = std::chrono::steady_clock::now();
  W_WaitForInput(30000);
  // The wait may last 30 seconds, so returning within 10 shows that the event ended it and not the
  // time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(X11HostWindow, ASecondStartRaisesThisWindowAndEndsSilently) {
  const std::string scratch = kvtest::MakeScratchDir("x11_instance");
  kvtest::SetEnv("KV_MACHINE", scratch + "/machine");
  kvtest::SetEnv("KV_MESSAGE_LOG", scratch + "/messages.txt");
  // Holds the named mutex as a running first start would. The destructor closes it also when a
  // failed ASSERT leaves the test early.
  struct Mutex {
    W_Handle handle = W_NamedMutexCreate("KV_INSTALLER", nullptr);
    ~Mutex() {
      if (handle) W_MutexClose(handle);
    }
  } mutex;
  ASSERT_NE(0u, mutex.handle);

  // Another window covers this one.
  int ox = 0, oy = 0;
  ClientOrigin(&ox, &oy);
  const Window over = XCreateSimpleWindow(x.get(), DefaultRootWindow(x.get()), ox, oy, 200, 100, 0, 0, 0);
  XMapRaised(x.get(), over);
  XSync(x.get(), False);
  // XQueryTree lists the children of the root from bottom to top, so the last one is the topmost.
  // The list belongs to the caller and is freed here.
  const auto topmost = [&] {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(x.get(), DefaultRootWindow(x.get()), &root, &parent, &children, &count);
    const Window top = count ? children[count - 1] : None;
    if (children) XFree(children);
    return top;
  };
  ASSERT_EQ(topmost(), over);

  // A POSIX exit status keeps 8 bits, so -1 does not come back unchanged; both sides go through
  // ExitCodeOf to be comparable.
  EXPECT_EQ(kvtest::ExitCodeOf(-1), kvtest::ExitCodeOf(kvtest::RunProcess(KV_SETUP_EXE, {})));
  // The host runs no frame between the start of the second program and this check, so the raise
  // must not depend on the host's own loop.
  EXPECT_EQ(topmost(), window);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x.get(), &focus, &revert);
  EXPECT_EQ(focus, window);
  EXPECT_FALSE(kvtest::FileExists(scratch + "/messages.txt"));
  // The same with an option the program does not know: the window, and no word about the option.
  XRaiseWindow(x.get(), over);
  XSync(x.get(), False);
  ASSERT_EQ(topmost(), over);
  EXPECT_EQ(kvtest::ExitCodeOf(-1), kvtest::ExitCodeOf(kvtest::RunProcess(KV_SETUP_EXE, {"/NOSUCHOPTION"})));
  EXPECT_EQ(topmost(), window);
  EXPECT_FALSE(kvtest::FileExists(scratch + "/messages.txt"));

  XDestroyWindow(x.get(), over);
  kvtest::UnsetEnv("KV_MESSAGE_LOG");
  kvtest::UnsetEnv("KV_MACHINE");
  kvtest::RemoveTree(scratch);
}

// The pointer leaving the window ends the hover of the widget it left.
TEST_F(X11HostWindow, TheHoverEndsWhenThePointerLeavesTheWindow) {
  int ox = 0, oy = 0;
  ClientOrigin(&ox, &oy);
  ASSERT_EQ(Tool({"mousemove", std::to_string(ox + 60), std::to_string(oy + 45)}), 0);
  // The hover must exist first, or its end below would hold from the beginning.
  ASSERT_TRUE(FramesUntil(host, [&] { return host->GetHovered() == scene.left; }));
  ASSERT_GT(ox, 2) << "the window must leave room beside it on the screen";
  ASSERT_EQ(Tool({"mousemove", std::to_string(ox - 2), std::to_string(oy + 45)}), 0);
  EXPECT_TRUE(FramesUntil(host, [&] { return host->GetHovered() == nullptr; })) << ::testing::PrintToString(log);
  EXPECT_NE(std::count(log.begin(), log.end(), "left:leave"), 0);
}

// At two and three times the size every surface pixel shows as a square, and real pointer input
// arrives on the surface: a move over a probe, a click on the button of a message box.
TEST_F(X11HostWindow, AScaledWindowShowsTheSurfaceReplicatedAndMapsInputBack) {
  host->SetSize(320, 180);  // three times that fits the test display
  const GUIB_OutputParams params{GUIB_WS_POPUPWINDOW, 0, hostcases::kClass, nullptr, u"Scaled", nullptr};
  for (int scale : {2, 3}) {
    SCOPED_TRACE(scale);
    // The factor is set before the output is made, and each round makes a new window, so the
    // handle and the origin are read again.
    host->SetOutputScale(scale);
    ASSERT_EQ(host->SetOutput(GUIB_OUTPUT_WINDOW, &params), W_OK);
    EXPECT_EQ(host->GetOutputScale(), scale);
    window = Window(reinterpret_cast<uintptr_t>(host->GetWindowHandle()));
    XWindowAttributes a{};
    ASSERT_TRUE(FramesUntil(host, [&] { return XGetWindowAttributes(x.get(), window, &a) && a.map_state == IsViewable; }));
    EXPECT_EQ(a.width, 320 * scale);
    EXPECT_EQ(a.height, 180 * scale);
    int ox = 0, oy = 0;
    ClientOrigin(&ox, &oy);
    // The previous round logged the same move, which would satisfy the check below at once.
    log.clear();
    // The last window pixel of surface pixel (60, 45).
    ASSERT_EQ(Tool({"mousemove", std::to_string(ox + 61 * scale - 1), std::to_string(oy + 46 * scale - 1)}), 0);
    EXPECT_TRUE(FramesUntil(host, [&] { return std::count(log.begin(), log.end(), "left:move 20,15") > 0; }))
        << ::testing::PrintToString(log);

    uint32_t answer = GUIB_MB_NONE;
    int32_t yesX = 0, yesY = 0;
    hostcases::OpenYesNoBox(host, &answer, &yesX, &yesY);
    int differ = -1;
    EXPECT_TRUE(FramesUntil(host, [&] { return (differ = CompareScreenshot(scale)) == 0; }, 10000)) << differ;
    // The button's place is in surface pixels, so it is multiplied by the scale before the
    // window's origin is added.
    ASSERT_EQ(Tool({"mousemove", std::to_string(ox + yesX * scale), std::to_string(oy + yesY * scale), "click", "1"}), 0);
    EXPECT_TRUE(FramesUntil(host, [&] { return answer == GUIB_MB_YES; }));
    FramesUntil(host, [] { return false; }, 600);  // no double click with the next round
  }
}

// Without a factor given the window takes the desktop's Xft.dpi: twice 96 is twice the size, as
// far as the window fits on the screen.
TEST_F(X11HostWindow, TheScreensXftDpiChoosesTheFactor) {
  Display* d = x.get();
  const Window root = DefaultRootWindow(d);
  const Atom resources = XInternAtom(d, "RESOURCE_MANAGER", False);
  // The property belongs to the root window and is shared by the whole display, so its text is
  // kept and put back at the end.
  const std::string before = Property(d, root, "RESOURCE_MANAGER");
  const auto setResources = [&](const std::string& text) {
    XChangeProperty(d, root, resources, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                    int(text.size()));
    // The change must have reached the server before the host's code reads the property.
    XSync(d, False);
  };
  const Screen* screen = DefaultScreenOfDisplay(d);
  ASSERT_GE(screen->width, 640) << "the test display must be wider than twice the small host";
  setResources("Xft.antialias:\t1\nXft.dpi:\t192\n");
  EXPECT_EQ(c_GUIB_MasterWindow::ScreenScale(320, 180), 2);
  // Twice the size would not fit: the factor goes down to 1.
  EXPECT_EQ(c_GUIB_MasterWindow::ScreenScale(screen->width / 2 + 1, 180), 1);
  host->SetSize(320, 180);
  // 0 stands for "no factor given", so SetOutput has to take the factor from the desktop.
  host->SetOutputScale(0);
  const GUIB_OutputParams params{GUIB_WS_POPUPWINDOW, 0, hostcases::kClass, nullptr, u"Scaled", nullptr};
  EXPECT_EQ(host->SetOutput(GUIB_OUTPUT_WINDOW, &params), W_OK);
  EXPECT_EQ(host->GetOutputScale(), 2);
  setResources("Xft.dpi:\t96\n");
  // The answer follows the new text at once, so a value remembered from the earlier call would
  // fail here.
  EXPECT_EQ(c_GUIB_MasterWindow::ScreenScale(320, 180), 1);
  // Property gives an empty string for a missing property, so in that case it is removed rather
  // than left behind empty.
  if (before.empty()) XDeleteProperty(d, root, resources);
  else setResources(before);
  XSync(d, False);
}

}  // namespace
