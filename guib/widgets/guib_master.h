// GUI library: the desktop host, root of a widget tree. It owns the window (or none: tests and
// tools drive it through its mouse and key entry points), turns window input into GUI events,
// keeps the hovered, captured and focused widget, collects dirty rectangles, recomposes them
// into its surface and shows them; Update runs one frame.
#pragma once

#include <cstdint>

#include "guib/widgets/guib_window.h"

// The GUI library's result for a window that could not be made.
inline constexpr W_Result GUIB_ERR_WINDOW = 4;

// Output modes of SetOutput.
inline constexpr int GUIB_OUTPUT_NONE = 0;
inline constexpr int GUIB_OUTPUT_WINDOW = 1;

// Window styles the callers pass (the Win32 values).
inline constexpr uint32_t GUIB_WS_POPUPWINDOW = 0x80880000;
inline constexpr uint32_t GUIB_WS_CAPTION = 0x00C00000;
inline constexpr uint32_t GUIB_WS_SYSMENU = 0x00080000;
inline constexpr uint32_t GUIB_WS_MINIMIZEBOX = 0x00020000;

struct GUIB_OutputParams {
  uint32_t style;
  uint32_t exStyle;
  const char* className;   // null: "Class_%x" of the tick count
  const char* title;       // narrow title, or null
  const W_WChar* titleW;   // wide title, or null (preferred)
  void* icon;              // icon handle, or null
};

// Window messages the host understands, with the Win32 numbers; a backend that is not Win32
// translates its events into these.
inline constexpr uint32_t GUIB_WM_PAINT = 0x000F;
inline constexpr uint32_t GUIB_WM_CLOSE = 0x0010;
inline constexpr uint32_t GUIB_WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t GUIB_WM_KEYDOWN = 0x0100;
inline constexpr uint32_t GUIB_WM_KEYUP = 0x0101;
inline constexpr uint32_t GUIB_WM_CHAR = 0x0102;
inline constexpr uint32_t GUIB_WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t GUIB_WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t GUIB_WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t GUIB_WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t GUIB_WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t GUIB_WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t GUIB_WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t GUIB_WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t GUIB_WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t GUIB_WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t GUIB_WM_MOUSEWHEEL = 0x020A;
// The pointer left the client area (Win32 after TrackMouseEvent; X11 LeaveNotify).
inline constexpr uint32_t GUIB_WM_MOUSELEAVE = 0x02A3;

// Virtual keys the host reads the state of (the Win32 values).
inline constexpr int GUIB_VK_SHIFT = 0x10;
inline constexpr int GUIB_VK_CONTROL = 0x11;
inline constexpr int GUIB_VK_MENU = 0x12;  // Alt
inline constexpr int GUIB_VK_CAPITAL = 0x14;
inline constexpr int GUIB_VK_NUMLOCK = 0x90;
inline constexpr int GUIB_VK_SCROLL = 0x91;
inline constexpr int GUIB_VK_LSHIFT = 0xA0;
inline constexpr int GUIB_VK_RSHIFT = 0xA1;
inline constexpr int GUIB_VK_LCONTROL = 0xA2;
inline constexpr int GUIB_VK_RCONTROL = 0xA3;
inline constexpr int GUIB_VK_LMENU = 0xA4;
inline constexpr int GUIB_VK_RMENU = 0xA5;

// ---- Key code word: param1 of GUIB_MSG_KEYDOWN and GUIB_MSG_KEYUP ----------------------------
inline constexpr uint32_t GUIB_KEY_CODE = 0x0000FFFF;   // virtual key, or character with GUIB_KEY_CHAR
inline constexpr uint32_t GUIB_KEY_CHAR = 0x00010000;
inline constexpr uint32_t GUIB_KEY_ALT = 0x00020000;    // either Alt
inline constexpr uint32_t GUIB_KEY_CTRL = 0x00040000;   // either Ctrl
inline constexpr uint32_t GUIB_KEY_SHIFT = 0x00080000;  // either Shift
inline constexpr uint32_t GUIB_KEY_SCROLL_LOCK = 0x00200000;
inline constexpr uint32_t GUIB_KEY_NUM_LOCK = 0x00400000;
inline constexpr uint32_t GUIB_KEY_CAPS_LOCK = 0x00800000;
inline constexpr uint32_t GUIB_KEY_RALT = 0x04000000;
inline constexpr uint32_t GUIB_KEY_LALT = 0x08000000;
inline constexpr uint32_t GUIB_KEY_RCTRL = 0x10000000;
inline constexpr uint32_t GUIB_KEY_LCTRL = 0x20000000;
inline constexpr uint32_t GUIB_KEY_RSHIFT = 0x40000000;
inline constexpr uint32_t GUIB_KEY_LSHIFT = 0x80000000;

// Reads a key as Win32's GetKeyState does: bit 15 held, bit 0 toggled on.
using GUIB_KeyStateReader = int16_t (*)(int virtualKey);

// The modifier state word (no key code) from the key state.
uint32_t GUIB_ModifierState(GUIB_KeyStateReader keyState);
// 1 when the virtual key is one whose character arrives as a character message instead.
int GUIB_IsTypingKey(int virtualKey, uint32_t modifiers);
// The key code word of a pressed or released virtual key under the modifier state.
uint32_t GUIB_MakeKeyCode(int virtualKey, uint32_t modifiers);

struct GUIB_HostWindow;

class c_GUIB_MasterWindow;

// Asked when the window is to close (the close box, Alt+F4): 0 keeps it open.
using GUIB_CloseQuery = int (*)(c_GUIB_MasterWindow* host, void* data);

class c_GUIB_MasterWindow : public c_GUIB_Window {
 public:
  explicit c_GUIB_MasterWindow(const GUIB_WindowParams* params);
  ~c_GUIB_MasterWindow() override;
  void OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip) override;
  void Render() override {}
  int OnMessage(int code, uintptr_t param1, uintptr_t param2) override;

  // Mode 0: no output; mode 1: a window with a client area of the host's size. The old output
  // goes first. W_ERR_BADCODE for another mode, GUIB_ERR_WINDOW (mode 0 then) on failure.
  W_Result SetOutput(int mode, const GUIB_OutputParams* params);
  int GetOutputMode() const { return m_OutputMode; }
  // The pixel scale of the windows SetOutput makes from now on: each surface pixel shown as
  // scale x scale window pixels, input mapped back (1 to GUIB_SCALE_MAX); 0 takes the factor the
  // screen's DPI asks for. 1 by default. The surface keeps the host's size.
  void SetOutputScale(int32_t scale) { m_ScaleWanted = scale; }
  // The factor the window shows the surface at; 1 without a window.
  int32_t GetOutputScale() const;
  // The factor the screen's DPI asks for a window of width x height (as far as it fits), so
  // that a program can give all its windows the factor of its largest one.
  static int32_t ScreenScale(int32_t width, int32_t height);
  // The window's handle (HWND on Win32), or null without a window.
  void* GetWindowHandle() const;
  // Hides the window (0), or shows it again in front of the others and active (1). Nothing
  // without a window.
  void ShowOutput(int show);
  // One frame: deferred closes, tick, rendering, recomposition, output, the window's queue.
  // 1 while the window is open, 0 once it was closed.
  int Update();

  // ---- Input entry points, in client coordinates ----------------------------------------------
  // A mouse event (GUIB_ME_MOVE to GUIB_ME_WHEEL); wheelSteps counts for GUIB_ME_WHEEL only.
  // 1 when it was dropped as a repeated move or a widget took it.
  int MouseEvent(int event, int32_t x, int32_t y, int32_t wheelSteps);
  void KeyDown(int virtualKey);
  void KeyUp(int virtualKey);
  void Char(uint32_t character);
  // The window message table: a Win32-shaped message from the backend (or a test). The result
  // is 0 when the message is left to the system's default handling; for GUIB_WM_CLOSE, 1 means
  // the close query kept the window open.
  int HandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // The backend's repaint of a damaged client area: the surface part, without recomposing.
  void PaintWindow(const GUIB_Rect& clientRect);

  // Who is asked before the window closes; without one (the default) it closes at once.
  void SetCloseQuery(GUIB_CloseQuery query, void* data) {
    m_CloseQuery = query;
    m_CloseQueryData = data;
  }

  // Where the key state comes from: the window system by default; tests put in their own.
  void SetKeyStateReader(GUIB_KeyStateReader reader);
  uint32_t GetModifierState() const { return GUIB_ModifierState(m_KeyState); }

  // The composed picture, as the window shows it.
  const c_GUIB_Bitmap* GetComposedSurface() const { return m_Surface; }
  c_GUIB_Window* GetHovered() const { return m_Hovered; }
  c_GUIB_Window* GetCaptured() const { return m_Captured; }
  c_GUIB_Window* GetFocused() const { return m_Focused; }
  uint32_t GetButtons() const { return m_Buttons; }
  // With the option on, a focused tab stop shows a dotted frame from the first key press on, as
  // Windows shows its focus cues. Off by default: the host's picture is then its widgets' alone.
  void SetFocusFrameOption(bool on) { m_FrameOption = on; }
  bool ShowsKeyCues() const { return m_KeyCues; }
  // The outline of the focus frame on the composed picture (root coordinates); false while none
  // is drawn.
  bool GetFocusFrame(GUIB_Rect* out) const;
  int IsClosed() const { return m_Closed; }
  // The registered window class (not GetClassName: Win32 headers make that a macro).
  const char* GetWindowClassName() const { return m_ClassName; }

 private:
  struct DirtyNode {
    GUIB_Rect rect;
    DirtyNode* next;
  };

  void iRemoveOutput();
  void iDispatch(int event, int32_t x, int32_t y);
  void iRunCloses();
  void iAddDirty(const GUIB_Rect& rect);
  void iMergeDirty();
  void iRecompose();
  void iFreeDirty();
  void iPresent(const GUIB_Rect& rect);
  void iHideHint();
  // The key to the focused widget; the key is passed on when nobody there took it.
  void iSendKeyDown(uint32_t keyCode);
  // A key press the focused widget did not take: offered to its shown and enabled ancestors,
  // then Tab and Shift+Tab move the focus, and any other key goes to the host's handlers
  // (code GUIB_MSG_KEYDOWN, param1 the key code), where the program binds its keys.
  void iKeyNotTaken(c_GUIB_Window* from, uint32_t keyCode);
  void iTraverse(bool backwards);
  // The frame's outline for the focused widget now, or false for none.
  bool iWantedFrame(GUIB_Rect* out) const;
  // The old and the new place of the frame are recomposed when it moves, comes or goes.
  void iUpdateFocusFrame();
  void iDrawFocusFrame(const GUIB_Rect& clip);

  GUIB_HostWindow* m_Window = nullptr;
  int32_t m_OutputMode = GUIB_OUTPUT_NONE;
  int32_t m_ScaleWanted = 1;
  int32_t m_LastMouseX = -1;
  int32_t m_LastMouseY = -1;
  uint32_t m_TickStart = 0;
  uint32_t m_Buttons = 0;
  c_GUIB_Window* m_Captured = nullptr;
  c_GUIB_Window* m_Focused = nullptr;
  c_GUIB_Window* m_Hovered = nullptr;
  DirtyNode* m_DirtyRects = nullptr;
  int32_t m_Closed = 0;
  W_List* m_PendingCloses = nullptr;
  int32_t m_HostHintShown = 0;
  char* m_ClassName = nullptr;
  GUIB_KeyStateReader m_KeyState = nullptr;
  GUIB_CloseQuery m_CloseQuery = nullptr;
  void* m_CloseQueryData = nullptr;
  bool m_FrameOption = false;
  bool m_KeyCues = false;
  bool m_HasFrame = false;
  GUIB_Rect m_FrameRect{};
};

// The key a key code word names without its modifiers (a virtual key, or a character with
// GUIB_KEY_CHAR), for comparisons with plain keys.
inline uint32_t GUIB_PlainKey(uint32_t keyCode) { return keyCode & (GUIB_KEY_CODE | GUIB_KEY_CHAR); }

// Keys the library's classes and the programs that use it bind.
inline constexpr uint32_t GUIB_VK_TAB = 0x09;
inline constexpr uint32_t GUIB_VK_RETURN = 0x0D;
inline constexpr uint32_t GUIB_VK_ESCAPE = 0x1B;
inline constexpr uint32_t GUIB_VK_PRIOR = 0x21;
inline constexpr uint32_t GUIB_VK_NEXT = 0x22;
inline constexpr uint32_t GUIB_VK_END = 0x23;
inline constexpr uint32_t GUIB_VK_HOME = 0x24;
inline constexpr uint32_t GUIB_VK_LEFT = 0x25;
inline constexpr uint32_t GUIB_VK_UP = 0x26;
inline constexpr uint32_t GUIB_VK_RIGHT = 0x27;
inline constexpr uint32_t GUIB_VK_DOWN = 0x28;
inline constexpr uint32_t GUIB_VK_F4 = 0x73;
// The space bar arrives as a character.
inline constexpr uint32_t GUIB_KEY_SPACE = GUIB_KEY_CHAR | ' ';
