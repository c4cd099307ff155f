// The host's input: the window message table, mouse events with the button state and capture,
// and the keyboard with its key code words.
#include "guib/widgets/guib_host_backend.h"
#include "guib/widgets/guib_master.h"

namespace {

// Win32 wheel delta of one notch.
constexpr int32_t kWheelNotch = 120;

// The cast to 16 signed bits keeps negative coordinates, as when a captured mouse is left of the
// window: 0xFFFF gives -1, not 65535.
int16_t iLow(intptr_t value) { return int16_t(uint16_t(uintptr_t(value) & 0xFFFF)); }
// Signed as well, for wheel deltas: a high word of 0xFF88 gives -120.
int16_t iHigh(uintptr_t value) { return int16_t(uint16_t((value >> 16) & 0xFFFF)); }

// A double click counts as a press, since Windows sends it in place of the second button down;
// without it the host capture would be missing for that press.
bool iIsPress(int event) {
  return event == GUIB_ME_LDOWN || event == GUIB_ME_LDBLCLK || event == GUIB_ME_RDOWN ||
         event == GUIB_ME_MDOWN;
}
bool iIsRelease(int event) { return event == GUIB_ME_LUP || event == GUIB_ME_RUP || event == GUIB_ME_MUP; }

// The mouse event of a button message, or -1.
int iButtonEvent(uint32_t message) {
  switch (message) {
    case GUIB_WM_MOUSEMOVE: return GUIB_ME_MOVE;
    case GUIB_WM_LBUTTONDOWN: return GUIB_ME_LDOWN;
    case GUIB_WM_LBUTTONDBLCLK: return GUIB_ME_LDBLCLK;
    case GUIB_WM_LBUTTONUP: return GUIB_ME_LUP;
    // Only the left button has a double click event of its own; a right double click is passed on
    // as another press.
    case GUIB_WM_RBUTTONDOWN:
    case GUIB_WM_RBUTTONDBLCLK: return GUIB_ME_RDOWN;
    case GUIB_WM_RBUTTONUP: return GUIB_ME_RUP;
    case GUIB_WM_MBUTTONDOWN: return GUIB_ME_MDOWN;
    case GUIB_WM_MBUTTONUP: return GUIB_ME_MUP;
    default: return -1;  // a middle double click among them
  }
}

// Pairs a virtual key with its bit in the modifier word. The side keys are read for being held
// down, the locks for being switched on.
struct SideKey {
  int virtualKey;
  uint32_t bit;
};
constexpr SideKey kSideKeys[] = {
    {GUIB_VK_LSHIFT, GUIB_KEY_LSHIFT},  {GUIB_VK_RSHIFT, GUIB_KEY_RSHIFT}, {GUIB_VK_LCONTROL, GUIB_KEY_LCTRL},
    {GUIB_VK_RCONTROL, GUIB_KEY_RCTRL}, {GUIB_VK_LMENU, GUIB_KEY_LALT},    {GUIB_VK_RMENU, GUIB_KEY_RALT},
};
constexpr SideKey kLocks[] = {
    {GUIB_VK_SCROLL, GUIB_KEY_SCROLL_LOCK}, {GUIB_VK_NUMLOCK, GUIB_KEY_NUM_LOCK}, {GUIB_VK_CAPITAL, GUIB_KEY_CAPS_LOCK}};

// Keys that stay keys even without Ctrl or Alt: editing, navigation, modifiers, locks, function
// keys, the Windows keys and the OEM specials; ranges are inclusive.
struct KeyRange {
  int first, last;
};
constexpr KeyRange kControlKeys[] = {{8, 9},     {13, 13},   {16, 18},   {20, 20},   {27, 27},   {33, 41},
                                     {43, 43},   {45, 47},   {91, 93},   {108, 108}, {112, 123}, {144, 145},
                                     {160, 165}, {246, 253}};

// What Shift makes of the digit keys on a US keyboard.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// The characters of a US layout. GUIB_MakeKeyCode uses them whatever layout is active, while Char
// receives what the system has already translated.
struct Punctuation {
  int virtualKey;
  char plain, shifted;
};
constexpr Punctuation kPunctuation[] = {{186, ';', ':'}, {187, '=', '+'}, {188, ',', '<'}, {189, '-', '_'},
                                        {190, '.', '>'}, {191, '/', '?'}, {192, '`', '~'}, {219, '[', '{'},
                                        {220, '\\', '|'}, {221, ']', '}'}, {222, '\'', '"'}};

// The character of a key, or -1 when it stays a key code.
int32_t iKeyCharacter(int vk, uint32_t modifiers) {
  const bool shift = modifiers & GUIB_KEY_SHIFT;
  const bool numLock = modifiers & GUIB_KEY_NUM_LOCK;
  // Digit keys have their ASCII codes as virtual keys, so '2' with Shift picks index 2, the '@'.
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : vk;
  // Shift and Caps Lock cancel each other out. Key 65 alone gives 97, 'a'; with either one it
  // gives 'A', with both 'a' again.
  if (vk >= 'A' && vk <= 'Z') return shift != bool(modifiers & GUIB_KEY_CAPS_LOCK) ? vk : vk + 32;
  // Keypad digits are characters only under Num Lock: key 97 then gives '1', and otherwise stays a
  // key code.
  if (vk >= 96 && vk <= 105) return numLock ? '0' + (vk - 96) : -1;
  switch (vk) {
    case 32: return ' ';
    case 106: return '*';
    case 107: return '+';
    case 109: return '-';
    case 111: return '/';
    case 110: return numLock ? '.' : -1;
    default: break;
  }
  for (const Punctuation& p : kPunctuation)
    if (p.virtualKey == vk) return shift ? p.shifted : p.plain;
  return -1;
}

}  // namespace

// ---- Key state and key codes --------------------------------------------------------------------

uint32_t GUIB_ModifierState(GUIB_KeyStateReader keyState) {
  if (!keyState) return 0;
  uint32_t word = 0;
  // The reader answers like GetKeyState: the top bit means held down, the lowest bit means toggled
  // on. The cast to 16 bits keeps the sign of a short out of the test.
  for (const SideKey& k : kSideKeys)
    if (uint16_t(keyState(k.virtualKey)) & 0x8000) word |= k.bit;
  for (const SideKey& k : kLocks)
    if (keyState(k.virtualKey) & 1) word |= k.bit;
  // The bits without a side are derived from the sided ones, so callers can ask for either Shift
  // or a particular one.
  if (word & (GUIB_KEY_LALT | GUIB_KEY_RALT)) word |= GUIB_KEY_ALT;
  if (word & (GUIB_KEY_LCTRL | GUIB_KEY_RCTRL)) word |= GUIB_KEY_CTRL;
  if (word & (GUIB_KEY_LSHIFT | GUIB_KEY_RSHIFT)) word |= GUIB_KEY_SHIFT;
  return word;
}

// Decides whether KeyDown leaves a key to the character message. With Ctrl or Alt held nothing is
// typing, so shortcuts are sent as key codes; a key in none of the ranges counts as typing.
int GUIB_IsTypingKey(int virtualKey, uint32_t modifiers) {
  if (modifiers & (GUIB_KEY_LALT | GUIB_KEY_RALT | GUIB_KEY_LCTRL | GUIB_KEY_RCTRL)) return 0;
  for (const KeyRange& r : kControlKeys)
    if (virtualKey >= r.first && virtualKey <= r.last) return 0;
  if (virtualKey >= 96 && virtualKey <= 105) return (modifiers & GUIB_KEY_NUM_LOCK) ? 1 : 0;
  return 1;
}

uint32_t GUIB_MakeKeyCode(int virtualKey, uint32_t modifiers) {
  // Old code and character bits are cleared first, so that they cannot mix with the new key; the
  // modifier and lock bits stay in the result.
  const uint32_t state = modifiers & ~GUIB_KEY_CODE & ~GUIB_KEY_CHAR;
  const int32_t ch = iKeyCharacter(virtualKey, state);
  // GUIB_KEY_CHAR tells a character from a virtual key with the same number. The A key alone
  // becomes that flag with 97, while key 112 stays 112 without it.
  if (ch >= 0) return state | GUIB_KEY_CHAR | uint32_t(ch);
  // The keypad decimal without Num Lock is the Delete key.
  if (virtualKey == 110) return state | 46;
  return state | (uint32_t(virtualKey) & GUIB_KEY_CODE);
}

void c_GUIB_MasterWindow::SetKeyStateReader(GUIB_KeyStateReader reader) {
  // Null brings back the host's reader, so m_KeyState does not become null here.
  m_KeyState = reader ? reader : GUIB_iHostKeyState;
}

// ---- Keyboard -----------------------------------------------------------------------------------

void c_GUIB_MasterWindow::KeyDown(int virtualKey) {
  // Set even for typing keys: any use of the keyboard lets iWantedFrame show the focus frame.
  m_KeyCues = true;
  const uint32_t modifiers = GetModifierState();
  // Sending it here as well would give the widget the same press twice, once from here and once
  // from Char.
  if (GUIB_IsTypingKey(virtualKey, modifiers)) return;  // its character follows
  iHideHint();
  iSendKeyDown(GUIB_MakeKeyCode(virtualKey, modifiers));
}

void c_GUIB_MasterWindow::KeyUp(int virtualKey) {
  // Goes to the focused widget alone, not to its ancestors or handlers. The code is built from the
  // modifiers at the moment of release: if Shift is let go before the A key, the release carries
  // 'a'.
  if (m_Focused) m_Focused->Broadcast(GUIB_MSG_KEYUP, GUIB_MakeKeyCode(virtualKey, GetModifierState()), 0, GUIB_BM_NO_CHILDREN);
}

void c_GUIB_MasterWindow::Char(uint32_t character) {
  // Control characters have already gone out through KeyDown: Enter also arrives here as 13 and
  // Ctrl+A as 1, and both are dropped so that they count once. Only printable ASCII passes.
  if (character < 32 || character > 126) return;
  m_KeyCues = true;
  iHideHint();
  iSendKeyDown(character | GUIB_KEY_CHAR);
}

// ---- Mouse --------------------------------------------------------------------------------------

int c_GUIB_MasterWindow::MouseEvent(int event, int32_t x, int32_t y, int32_t wheelSteps) {
  // Host capture keeps the mouse events coming while a button is held and the pointer is outside
  // the window. It is separate from m_Captured, which chooses the widget that gets them.
  if (m_Window && iIsPress(event)) GUIB_iHostCapture(m_Window, 1);
  if (m_Window && iIsRelease(event)) GUIB_iHostCapture(m_Window, 0);

  switch (event) {
    case GUIB_ME_MOVE:
      // Windows also sends moves when the mouse has not moved; these are reported as handled and
      // go no further.
      if (x == m_LastMouseX && y == m_LastMouseY) return 1;
      m_LastMouseX = x;
      m_LastMouseY = y;
      break;
    case GUIB_ME_LDOWN:
    // The button state changes before the event is dispatched, so a widget sees the left bit set
    // in its press and already cleared in its release.
    case GUIB_ME_LDBLCLK: m_Buttons |= GUIB_BUTTON_LEFT; break;
    case GUIB_ME_LUP: m_Buttons &= ~GUIB_BUTTON_LEFT; break;
    case GUIB_ME_RDOWN: m_Buttons |= GUIB_BUTTON_RIGHT; break;
    case GUIB_ME_RUP: m_Buttons &= ~GUIB_BUTTON_RIGHT; break;
    case GUIB_ME_MDOWN: m_Buttons |= GUIB_BUTTON_MIDDLE; break;
    case GUIB_ME_MUP: m_Buttons &= ~GUIB_BUTTON_MIDDLE; break;
    case GUIB_ME_WHEEL: m_Buttons = GUIB_SetWheelSteps(m_Buttons, wheelSteps); break;
    default: break;
  }

  // Held in a local because the widget may release the capture while handling the event, which
  // clears m_Captured and runs MouseEvent again from inside.
  if (c_GUIB_Window* captured = m_Captured) {
    // The captured widget takes every event, in the coordinates of its parent.
    int32_t point[2] = {x, y};
    GUIB_Rect clip = m_Rect;
    if (c_GUIB_Window* parent = captured->GetParent()) {
      int32_t origin[2] = {0, 0};
      parent->SendUp(GUIB_MSG_TO_ROOT, reinterpret_cast<uintptr_t>(origin), 0);
      // The parent's position in the root is taken off the point and the clip alike. With m_X at 0
      // and the parent at 100, an x of 130 becomes 30, and a clip from 0 to 640 becomes -100 to
      // 540.
      point[0] = x - m_X - origin[0];
      point[1] = y - m_Y - origin[1];
      clip = GUIB_Rect{m_Rect.left - origin[0], m_Rect.top - origin[1], m_Rect.right - origin[0],
                       m_Rect.bottom - origin[1]};
    }
    return captured->DispatchMouse(event, point, m_Buttons, &clip);
  }
  const int32_t point[2] = {x, y};
  // Here the point stays in window coordinates, so the clip is moved by the master's position to
  // match: with m_X at 10, 0 to 100 becomes 10 to 110.
  const GUIB_Rect clip{m_Rect.left + m_X, m_Rect.top + m_Y, m_Rect.right + m_X, m_Rect.bottom + m_Y};
  return DispatchMouse(event, point, m_Buttons, &clip);
}

// An event that lands on the master itself means no widget is under the mouse, so the hover ends.
// The unnamed parameters must stay unused, as the mouse leave message passes null for both
// pointers.
void c_GUIB_MasterWindow::OnMouse(int event, const int32_t*, uint32_t, const GUIB_Rect*) {
  if (event == GUIB_ME_ENTER || event == GUIB_ME_LEAVE || !m_Hovered) return;
  c_GUIB_Window* hovered = m_Hovered;
  // Cleared before MouseLeave, so that an unhover message sent from inside it finds no match and
  // does not call MouseLeave a second time.
  m_Hovered = nullptr;
  hovered->MouseLeave();
}

// ---- The window message table -------------------------------------------------------------------

int c_GUIB_MasterWindow::HandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Once closed, input no longer reaches the widgets, though the window itself remains until its
  // output is removed.
  if (m_Closed) return 0;
  switch (message) {
    case GUIB_WM_ERASEBKGND:
      // Tells Windows the background is done; letting it erase would make the window flicker
      // before each paint.
      return 1;
    case GUIB_WM_CLOSE:
      // A query that returns 0 refuses the close and the window carries on. Otherwise only the
      // flag is set, and Update reports it by returning 0.
      if (m_CloseQuery && !m_CloseQuery(this, m_CloseQueryData)) return 1;
      m_Closed = 1;
      return 0;
    case GUIB_WM_KEYDOWN:
      KeyDown(int(wParam & 0xFFFF));
      return 0;
    case GUIB_WM_KEYUP:
      KeyUp(int(wParam & 0xFFFF));
      return 0;
    case GUIB_WM_CHAR:
      Char(uint32_t(wParam));
      return 0;
    case GUIB_WM_MOUSELEAVE:
      // Nothing is under the pointer any more; a widget that holds the capture keeps its state
      // until the button is released. The next move is new wherever it comes in.
      if (!m_Captured) OnMouse(GUIB_ME_MOVE, nullptr, m_Buttons, nullptr);
      m_LastMouseX = m_LastMouseY = -1;
      return 0;
    case GUIB_WM_MOUSEWHEEL: {
      int32_t x = iLow(lParam), y = iHigh(uintptr_t(lParam));
      // Wheel messages carry screen coordinates, unlike the button and move messages, so they are
      // converted before the widget under the mouse is looked for.
      if (m_Window) GUIB_iHostScreenToClient(m_Window, &x, &y);
      // Whole notches only, with the sign giving the direction: 240 gives 2, -120 gives -1, and 60
      // gives 0.
      MouseEvent(GUIB_ME_WHEEL, x, y, int32_t(iHigh(wParam)) / kWheelNotch);
      return 0;
    }
    default: {
      const int event = iButtonEvent(message);
      // A message with no mouse event gives -1 and is ignored.
      if (event >= 0) MouseEvent(event, iLow(lParam), iHigh(uintptr_t(lParam)), 0);
      return 0;
    }
  }
}
