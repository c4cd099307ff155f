// Keysyms as Win32 virtual keys, the GetKeyState record, and double clicks.
#include "guib/widgets/posix/x11_input.h"

#include <X11/keysym.h>

#include "guib/widgets/guib_master.h"

namespace {

// Turns X keysyms into virtual-key numbers and keeps the keyboard state that goes with them. A
// keysym has two lookups, one for its virtual key and one for its left or right variant, and the
// transition function takes that pair. Transitions and resets write one shared array; the state
// and system-key queries read it, so their answers depend on whether they run before or after the
// transition. Double-click detection is separate and remembers the last press in the tracker
// object.
struct KeyMap {
  unsigned long keysym;
  int virtualKey;
};

// Keys outside the letter, digit, function-key and keypad-digit runs.
constexpr KeyMap kKeys[] = {
    {XK_BackSpace, 0x08},    {XK_Tab, 0x09},          {XK_ISO_Left_Tab, 0x09},  {XK_Clear, 0x0C},
    {XK_Return, 0x0D},       {XK_Pause, 0x13},        {XK_Escape, 0x1B},        {XK_space, 0x20},
    {XK_Prior, 0x21},        {XK_Next, 0x22},         {XK_End, 0x23},           {XK_Home, 0x24},
    {XK_Left, 0x25},         {XK_Up, 0x26},           {XK_Right, 0x27},         {XK_Down, 0x28},
    {XK_Select, 0x29},       {XK_Print, 0x2C},        {XK_Execute, 0x2B},       {XK_Insert, 0x2D},
    {XK_Delete, 0x2E},       {XK_Help, 0x2F},         {XK_Super_L, 0x5B},       {XK_Super_R, 0x5C},
    {XK_Menu, 0x5D},         {XK_Shift_L, 0x10},      {XK_Shift_R, 0x10},       {XK_Control_L, 0x11},
    {XK_Control_R, 0x11},    {XK_Alt_L, 0x12},        {XK_Alt_R, 0x12},         {XK_Meta_L, 0x12},
    {XK_Meta_R, 0x12},       {XK_ISO_Level3_Shift, 0x12}, {XK_Caps_Lock, 0x14}, {XK_Num_Lock, 0x90},
    {XK_Scroll_Lock, 0x91},
    // The keypad: Num Lock off gives the navigation keysyms, the centre key is Clear.
    {XK_KP_Home, 0x24},      {XK_KP_Up, 0x26},        {XK_KP_Prior, 0x21},      {XK_KP_Left, 0x25},
    {XK_KP_Begin, 0x0C},     {XK_KP_Right, 0x27},     {XK_KP_End, 0x23},        {XK_KP_Down, 0x28},
    {XK_KP_Next, 0x22},      {XK_KP_Insert, 0x2D},    {XK_KP_Delete, 0x2E},     {XK_KP_Enter, 0x0D},
    {XK_KP_Multiply, 0x6A},  {XK_KP_Add, 0x6B},       {XK_KP_Separator, 0x6C},  {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E},   {XK_KP_Divide, 0x6F},    {XK_KP_Space, 0x20},      {XK_KP_Tab, 0x09},
    // The punctuation keys of a US keyboard (VK_OEM_*), by either of their keysyms.
    {XK_semicolon, 0xBA},    {XK_colon, 0xBA},        {XK_equal, 0xBB},         {XK_plus, 0xBB},
    {XK_comma, 0xBC},        {XK_less, 0xBC},         {XK_minus, 0xBD},         {XK_underscore, 0xBD},
    {XK_period, 0xBE},       {XK_greater, 0xBE},      {XK_slash, 0xBF},         {XK_question, 0xBF},
    {XK_grave, 0xC0},        {XK_asciitilde, 0xC0},   {XK_bracketleft, 0xDB},   {XK_braceleft, 0xDB},
    {XK_backslash, 0xDC},    {XK_bar, 0xDC},          {XK_bracketright, 0xDD},  {XK_braceright, 0xDD},
    {XK_apostrophe, 0xDE},   {XK_quotedbl, 0xDE},
};

// Each keysym here is also in kKeys under its generic key, so XK_Shift_L yields both the generic
// Shift and the left one. XK_ISO_Level3_Shift counts as the right Alt.
constexpr KeyMap kSideKeys[] = {
    {XK_Shift_L, GUIB_VK_LSHIFT},   {XK_Shift_R, GUIB_VK_RSHIFT}, {XK_Control_L, GUIB_VK_LCONTROL},
    {XK_Control_R, GUIB_VK_RCONTROL}, {XK_Alt_L, GUIB_VK_LMENU},  {XK_Meta_L, GUIB_VK_LMENU},
    {XK_Alt_R, GUIB_VK_RMENU},      {XK_Meta_R, GUIB_VK_RMENU},   {XK_ISO_Level3_Shift, GUIB_VK_RMENU},
};

struct Generic {
  int generic, left, right;
};
constexpr Generic kGenerics[] = {{GUIB_VK_SHIFT, GUIB_VK_LSHIFT, GUIB_VK_RSHIFT},
                                 {GUIB_VK_CONTROL, GUIB_VK_LCONTROL, GUIB_VK_RCONTROL},
                                 {GUIB_VK_MENU, GUIB_VK_LMENU, GUIB_VK_RMENU}};

int16_t g_KeyState[256];

// As a signed 16-bit number this is -32768, so the state of a held key is negative.
constexpr int16_t kHeld = int16_t(0x8000);

bool IsHeld(int vk) { return (g_KeyState[vk] & kHeld) != 0; }

}  // namespace

int GUIB_iX11VirtualKey(unsigned long keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return int(keysym - XK_a) + 'A';
  if (keysym >= XK_A && keysym <= XK_Z) return int(keysym - XK_A) + 'A';
  if (keysym >= XK_0 && keysym <= XK_9) return int(keysym - XK_0) + '0';
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return int(keysym - XK_KP_0) + 0x60;
  if (keysym >= XK_F1 && keysym <= XK_F24) return int(keysym - XK_F1) + 0x70;
  for (const KeyMap& k : kKeys)
    if (k.keysym == keysym) return k.virtualKey;
  return 0;
}

int GUIB_iX11SideKey(unsigned long keysym) {
  for (const KeyMap& k : kSideKeys)
    if (k.keysym == keysym) return k.virtualKey;
  return 0;
}

void GUIB_iX11KeyTransition(int virtualKey, int sideKey, bool pressed) {
  const auto set = [pressed](int vk) {
    // A keysym without a key arrives as 0 and is ignored.
    if (vk <= 0 || vk > 255) return;
    // From 0, a press gives 0x8001, its release 0x0001 and the next press 0x8000, so bit 0
    // survives the release.
    if (pressed) g_KeyState[vk] = int16_t((g_KeyState[vk] ^ 1) | kHeld);
    else g_KeyState[vk] = int16_t(g_KeyState[vk] & 1);
  };
  set(sideKey);
  if (sideKey) {
    // The generic key stays held while the other side is.
    for (const Generic& g : kGenerics)
      if (g.generic == virtualKey) {
        // The side key was updated just above, so these tests see the new state. With both Shifts
        // down, releasing the left one finds the right still held and leaves the generic key
        // alone; releasing the right then clears it.
        if (pressed) set(virtualKey);
        else if (!IsHeld(g.left) && !IsHeld(g.right)) set(virtualKey);
      }
    return;
  }
  set(virtualKey);
}

void GUIB_iX11KeyReset(const bool held[256], bool capsLock, bool numLock, bool scrollLock) {
  // The overwrite also drops every toggle bit; only the three locks get theirs back below.
  for (int vk = 0; vk < 256; ++vk) g_KeyState[vk] = held[vk] ? kHeld : int16_t(0);
  for (const Generic& g : kGenerics)
    if (held[g.left] || held[g.right]) g_KeyState[g.generic] = kHeld;
  if (capsLock) g_KeyState[GUIB_VK_CAPITAL] |= 1;
  if (numLock) g_KeyState[GUIB_VK_NUMLOCK] |= 1;
  if (scrollLock) g_KeyState[GUIB_VK_SCROLL] |= 1;
}

int16_t GUIB_iX11KeyState(int virtualKey) {
  return virtualKey >= 0 && virtualKey < 256 ? g_KeyState[virtualKey] : int16_t(0);
}

bool GUIB_iX11IsSystemKey(int virtualKey) {
  // Alt's own press counts as well once its transition is recorded, because the test looks at the
  // state and not at which key is asked about.
  return virtualKey == GUIB_VK_F10 || (IsHeld(GUIB_VK_MENU) && !IsHeld(GUIB_VK_CONTROL));
}

bool c_GUIB_X11ClickTracker::Press(int button, uint32_t time, int32_t x, int32_t y) {
  // The rectangle centred on the first press, right and bottom edges outside (as PtInRect).
  const bool inside = x >= m_X - kWidth / 2 && x < m_X + kWidth / 2 && y >= m_Y - kHeight / 2 &&
                      y < m_Y + kHeight / 2;
  // Unsigned subtraction survives the wrap of the time counter: from 0xFFFFFFF0 to 0x10 is 32 ms.
  // A gap of exactly 500 is too long.
  const bool doubled = m_Button == button && uint32_t(time - m_Time) < kTime && inside;
  // X numbers its buttons from 1, so 0 matches none and a third quick press starts a new pair.
  m_Button = doubled ? 0 : button;
  m_Time = time;
  m_X = x;
  m_Y = y;
  return doubled;
}
