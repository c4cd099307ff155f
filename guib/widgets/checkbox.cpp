// c_GUIB_CheckBox: layout of box and caption, toggling on a click and the drawing.
#include "guib/widgets/guib_checkbox.h"

#include <algorithm>

#include "guib/widgets/guib_master.h"
#include "guib/widgets/widget_draw.h"

// Shows a box with a caption beside it and flips its value on a click or the space bar. iLayout
// computes the box and caption rectangles from the size, font and text, and HitTest, GetFocusRect
// and Render all rely on them, so it has to run again when one of those inputs changes. A press is
// remembered in m_Pressed and ends in iToggle, which tells the handlers; SetValue changes the
// value silently.
c_GUIB_CheckBox::c_GUIB_CheckBox(const GUIB_WindowParams* params) : c_GUIB_Window(params) {
  SetTabStop(true);
  // This reference is kept until the destructor releases it.
  m_Font = GUIB_iDefaultFont(m_Environment);
  SetCue(2, reinterpret_cast<void*>(uintptr_t(GUIB_iProperty(m_Environment, GUIB_EP_CUE_CHECK))));
  m_BgColour[GUIB_COL_SURFACE] = 0;
  iLayout();
  MarkDirty();
}

c_GUIB_CheckBox::~c_GUIB_CheckBox() {
  if (m_Font) m_Font->Release();
}

void c_GUIB_CheckBox::SetCheckText(const W_WChar* text) {
  // The text goes first because the layout measures it.
  SetText(text);
  iLayout();
}

void c_GUIB_CheckBox::SetValue(int32_t value) {
  // Out-of-range values are ignored, and an unchanged one costs no redraw.
  if (value < 0 || value > GUIB_CV_THIRD || value == m_Value) return;
  m_Value = value;
  MarkDirty();
}

void c_GUIB_CheckBox::iLayout() {
  const int32_t w = m_Rect.right, h = m_Rect.bottom;
  const int32_t s = GUIB_iProperty(m_Environment, GUIB_EP_SMALL_SIZE);
  // The caption starts one and a half box sizes in: a box of 10 gives 15, a gap of 5.
  const int32_t g = s + s / 2;
  int32_t tw = 0;
  if (m_Font && m_Text) {
    GUIB_Rect text{0, 0, w - g, h};
    m_Font->GetTextRectW(m_Text, &text, GUIB_TA_LEFT | GUIB_TA_TOP);
    // The inner max matters in a widget narrower than box and gap: std::clamp is undefined when
    // its upper bound is below the lower one.
    tw = std::clamp(text.right - text.left, 0, std::max(w - g, 0));
  }
  int32_t boxLeft = 0;
  if (m_Layout & GUIB_CL_BOX_RIGHT) {
    // With w = 100, a box of 10 and a text of 40, the box spans 90 to 100 and the text 45 to 85;
    // on the other side they span 0 to 10 and 15 to 55.
    boxLeft = w - s;
    m_TextRect = {w - g - tw, 0, w - g, h};
  } else {
    m_TextRect = {g, 0, g + tw, h};
  }
  // Without vertical centring the box lines up with the first text line: a line of 16 and a box of
  // 10 put it at 3.
  const int32_t boxTop = (m_Layout & GUIB_CL_BOX_VCENTRE) ? (h - s) / 2 : (GUIB_iLineHeight(m_Font) - s + 1) >> 1;
  m_BoxRect = {boxLeft, boxTop, boxLeft + s, boxTop + s};
  MarkDirty();
}

int c_GUIB_CheckBox::HitTest(int32_t x, int32_t y) {
  // The gap between box and caption, and the space past the caption's end, do not react.
  return GUIB_PointInRect(&m_Rect, x, y) &&
         (GUIB_PointInRect(&m_TextRect, x, y) || GUIB_PointInRect(&m_BoxRect, x, y));
}

void c_GUIB_CheckBox::OnMouse(int event, const int32_t*, uint32_t, const GUIB_Rect*) {
  switch (event) {
    case GUIB_ME_LDOWN:
    // The second press of a double click counts like the first, so fast clicking toggles each
    // time.
    case GUIB_ME_LDBLCLK:
      CaptureMouse();
      m_Pressed = 1;
      break;
    case GUIB_ME_LUP:
      // Releasing the capture lets the root end the hover when the button came up elsewhere.
      ReleaseMouse();
      // The press must have begun here and the pointer must still be over the widget.
      if (m_Pressed && (m_Flags & GUIB_WF_HOVER)) iToggle();
      m_Pressed = 0;
      break;
    case GUIB_ME_ENTER:
      MarkDirty();
      SendCue(m_Cue[0]);
      break;
    case GUIB_ME_LEAVE: MarkDirty(); break;
    default: break;
  }
}

void c_GUIB_CheckBox::iToggle() {
  // Anything but clear becomes clear, the third state included, so a user can never click into
  // that state.
  m_Value = m_Value == GUIB_CV_CLEAR ? GUIB_CV_CHECKED : GUIB_CV_CLEAR;
  SendCue(m_Cue[2]);
  CallHandlers(GUIB_CB_CHANGED, uintptr_t(m_Value), 0);
  MarkDirty();
}

int c_GUIB_CheckBox::OnMessage(int code, uintptr_t param1, uintptr_t param2) {
  // Compares the whole key value, so space combined with a modifier bit does not toggle.
  if (code == GUIB_MSG_KEYDOWN && uint32_t(param1) == GUIB_KEY_SPACE) {
    iToggle();
    return 1;
  }
  if (code == GUIB_MSG_CAPTURE_LOST) m_Pressed = 0;
  return c_GUIB_Window::OnMessage(code, param1, param2);
}

void c_GUIB_CheckBox::GetFocusRect(GUIB_Rect* out) const {
  // Around the caption's lines, as Windows marks a focused check box; its rectangle runs on to
  // the widget's bottom. Without a caption, around the box.
  const GUIB_Rect& t = m_TextRect;
  const int32_t lines = m_Font && m_Text ? m_Font->GetTextHeight(m_Text, t.right - t.left) : 0;
  GUIB_Rect r = lines > 0 && t.right > t.left ? GUIB_Rect{t.left, t.top, t.right, t.top + lines} : m_BoxRect;
  // Leaves a little air around the text, then cuts it to the widget: 15 to 55 becomes 13 to 57,
  // and a top of -1 goes back to 0.
  r = GUIB_Rect{r.left - 2, r.top - 1, r.right + 2, r.bottom + 1};
  GUIB_IntersectRect(&r, &m_Rect);
  *out = r;
}

void c_GUIB_CheckBox::Render() {
  if (!m_Surface) {
    Invalidate(&m_Rect);
    return;
  }
  uint32_t state = GUIB_COL_NORMAL, text = GUIB_COL_NORMAL;
  if (m_Flags & GUIB_WF_DISABLED) {
    state = text = GUIB_COL_DISABLED;
  } else if (m_Flags & GUIB_WF_HOVER) {
    state = GUIB_COL_HOVER;
    text = GUIB_COL_PRESSED;
  }
  GUIB_iFill(m_Surface, 0, 0, m_Rect.right, m_Rect.bottom, m_BgColour[GUIB_COL_SURFACE]);
  const GUIB_Rect& b = m_BoxRect;
  m_Surface->SetColour(m_BgColour[GUIB_COL_FRAME]);
  m_Surface->DrawFilledRect(b, m_BgColour[state]);
  if (m_Value == GUIB_CV_CHECKED) {
    // The two diagonals stay two pixels inside the box. For a box from 0, 3 to 10, 13 they join 7,
    // 5 with 2, 10 and 2, 5 with 7, 10.
    m_Surface->DrawLine(b.right - 3, b.top + 2, b.left + 2, b.bottom - 3);
    m_Surface->DrawLine(b.left + 2, b.top + 2, b.right - 3, b.bottom - 3);
  }
  if (m_Font && m_Text && m_TextRect.right - m_TextRect.left > 1)
    m_Font->OutTextW(m_Surface, m_TextColour[text], m_TextRect.left, m_TextRect.top, m_Text);
  Invalidate(&m_Rect);
}
