// GUI library: the codes widgets talk in. Mouse events reach OnMouse, messages reach OnMessage,
// and broadcast modes steer a message down a subtree. The compose record carries one
// recomposition (or the search for dirty rectangles) down the tree.
#pragma once

#include <cstdint>

#include "guib/graphics/guib_bitmap.h"

// ---- Mouse events (OnMouse) -------------------------------------------------------------------
inline constexpr int GUIB_ME_MOVE = 0;
inline constexpr int GUIB_ME_LDOWN = 1;
inline constexpr int GUIB_ME_LDBLCLK = 2;
inline constexpr int GUIB_ME_LUP = 3;
inline constexpr int GUIB_ME_RDOWN = 4;     // right press or right double click
inline constexpr int GUIB_ME_RUP = 5;
inline constexpr int GUIB_ME_MDOWN = 6;
inline constexpr int GUIB_ME_MUP = 7;
inline constexpr int GUIB_ME_WHEEL = 8;
inline constexpr int GUIB_ME_ENTER = 9;     // from MouseEnter, without a point
inline constexpr int GUIB_ME_LEAVE = 10;    // from MouseLeave, without a point
inline constexpr int GUIB_ME_OUTSIDE = 11;  // a press outside a GUIB_WF_MODAL widget

// ---- Button state word ------------------------------------------------------------------------
// Held buttons in the low bits; the top byte holds the last wheel turn in notches, as sign
// (bit 31: towards the user) and magnitude (bits 24 to 30, at most 127).
inline constexpr uint32_t GUIB_BUTTON_LEFT = 0x1;
inline constexpr uint32_t GUIB_BUTTON_RIGHT = 0x2;
inline constexpr uint32_t GUIB_BUTTON_MIDDLE = 0x4;

// Replaces the wheel byte of the state word, keeping the low 24 bits.
uint32_t GUIB_SetWheelSteps(uint32_t buttons, int32_t steps);
// The signed number of notches stored in the state word.
int32_t GUIB_GetWheelSteps(uint32_t buttons);

// ---- Messages (OnMessage). param1 and param2 are pointer-sized. --------------------------------
inline constexpr int GUIB_MSG_HOVER = 9;              // up: sender
inline constexpr int GUIB_MSG_UNHOVER = 10;           // up: sender
inline constexpr int GUIB_MSG_CAPTURE = 12;           // up: sender
inline constexpr int GUIB_MSG_RELEASE = 13;           // up: sender
inline constexpr int GUIB_MSG_KEYDOWN = 16;           // host to the focused widget: key code
inline constexpr int GUIB_MSG_KEYUP = 17;             // host to the focused widget: key code
inline constexpr int GUIB_MSG_FOCUS = 18;             // up: sender
inline constexpr int GUIB_MSG_UNFOCUS = 19;           // up: sender
inline constexpr int GUIB_MSG_KEYSTATE = 20;          // up: uint32_t* out (modifier word)
inline constexpr int GUIB_MSG_ACTIVATE = 22;          // up to the nearest activatable: sender;
                                                      // straight to OnMessage: 1 or 0
inline constexpr int GUIB_MSG_FORGET = 23;            // up to the nearest activatable: sender
inline constexpr int GUIB_MSG_COMPOSE = 32;           // down: GUIB_ComposeRecord*, origin rect*
inline constexpr int GUIB_MSG_INVALIDATE = 33;        // up: 0, GUIB_Rect* (moved on the way)
inline constexpr int GUIB_MSG_INVALIDATE_TREE = 34;   // down
inline constexpr int GUIB_MSG_CLOSE = 35;             // handlers: sender; up: the widget's ID
inline constexpr int GUIB_MSG_TO_ROOT = 36;           // up from the widget itself: int32_t[2]
inline constexpr int GUIB_MSG_TICK = 37;              // down: time in ms
inline constexpr int GUIB_MSG_UPDATE = 38;            // down: time in ms
inline constexpr int GUIB_MSG_TO_FRONT = 39;          // up: sender
inline constexpr int GUIB_MSG_COLLECT = 40;           // down: GUIB_ComposeRecord*, origin rect*
inline constexpr int GUIB_MSG_DIRTY_RECT = 41;        // up from the widget itself: 0, GUIB_Rect*
inline constexpr int GUIB_MSG_SHOW_HINT = 42;         // up: int32_t[2] point, const W_WChar*
inline constexpr int GUIB_MSG_HIDE_HINT = 43;         // up
inline constexpr int GUIB_MSG_CUE = 44;               // up: cue object
inline constexpr int GUIB_MSG_GET_ROOT = 45;          // up: c_GUIB_Window** out
inline constexpr int GUIB_MSG_FOCUS_CHANGED = 192;    // straight: 1 gained, 0 lost
inline constexpr int GUIB_MSG_SHOWN_CHANGED = 194;    // down: 1 shown, 0 hidden
// Straight to OnMessage: the capture was taken from the widget because it (or an ancestor) was
// hidden or disabled while it held it; the classes forget a press or drag in progress.
inline constexpr int GUIB_MSG_CAPTURE_LOST = 196;

// ---- Broadcast modes --------------------------------------------------------------------------
inline constexpr uint32_t GUIB_BM_SKIP_DISABLED = 0x01;  // a disabled widget is left out with its subtree
inline constexpr uint32_t GUIB_BM_SKIP_HIDDEN = 0x02;    // a hidden widget is left out with its subtree
inline constexpr uint32_t GUIB_BM_REVERSE = 0x04;        // children from the back to the front
inline constexpr uint32_t GUIB_BM_ALL = 0x08;            // do not stop at the first non-zero result
inline constexpr uint32_t GUIB_BM_NO_CHILDREN = 0x10;    // the widget alone

// param1 of GUIB_MSG_COMPOSE and GUIB_MSG_COLLECT. All rectangles in root coordinates; clip
// narrows on the way down to the part the current subtree may touch.
struct GUIB_ComposeRecord {
  c_GUIB_Bitmap* target;
  const GUIB_Rect* dirty;
  GUIB_Rect* clip;
};
