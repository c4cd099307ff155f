// The X11 host's input rules that do not talk to the server: keysyms as Win32 virtual keys,
// the key state GetKeyState would report, which key messages Win32 would route past the host,
// and double clicks measured as Windows measures them.
#pragma once

#include <cstdint>

// Win32 keeps these for its own keyboard handling.
inline constexpr int GUIB_VK_F10 = 0x79;

// The virtual key of a keysym (the unshifted keysym of the key; on the keypad the one that
// Num Lock selects), or 0 for a key Win32 has no virtual key for.
int GUIB_iX11VirtualKey(unsigned long keysym);
// The side-specific key of Shift, Ctrl and Alt (VK_LSHIFT ...) for a keysym, or 0.
int GUIB_iX11SideKey(unsigned long keysym);

// Process-wide key state, as Win32 keeps it per thread: bit 15 held, bit 0 toggled by every
// press. A press or release of a side key updates its generic key too.
void GUIB_iX11KeyTransition(int virtualKey, int sideKey, bool pressed);
// Replaces the state with what the server reports when the window gets the focus: the held
// keys (indexed by virtual key) and the three locks.
void GUIB_iX11KeyReset(const bool held[256], bool capsLock, bool numLock, bool scrollLock);
int16_t GUIB_iX11KeyState(int virtualKey);

// Whether Win32 would post this transition as WM_SYSKEYDOWN/WM_SYSKEYUP (which the host leaves
// to the system): F10, or any key while Alt is held without Ctrl. Read after the transition
// for a press, before it for a release.
bool GUIB_iX11IsSystemKey(int virtualKey);

// A press becomes a double click when the same button was pressed less than the double-click
// time before, within the double-click rectangle centred on the first press; the press after a
// double click starts again.
class c_GUIB_X11ClickTracker {
 public:
  static constexpr uint32_t kTime = 500;  // Windows' default, milliseconds
  static constexpr int32_t kWidth = 4, kHeight = 4;
  bool Press(int button, uint32_t time, int32_t x, int32_t y);

 private:
  int m_Button = 0;
  uint32_t m_Time = 0;
  int32_t m_X = 0, m_Y = 0;
};
