// c_GUIB_Button: tracking of a press, clicks and auto-repeat, the hit mask and the drawing.
#include "guib/widgets/guib_button.h"

#include "guib/widgets/child_snapshot.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/widget_draw.h"

namespace {

// Runs a push button on two state bits: GUIB_BS_TRACKING lasts from the press to the release or
// the loss of the capture, GUIB_BS_ARMED says the pointer is on the button meanwhile. OnMouse and
// OnMessage move these bits and send clicks through iClick, while ticks drive the auto-repeat.
// iCurrentLook turns the bits and the window flags into colour and picture indices, from which
// Render paints the surface. Pictures, icons and the mask are counted references that change hands
// through iStore.
uint32_t iProperty(const c_GUIB_Environment* env, uint32_t index) {
  uintptr_t value = 0;
  env->GetProperty(index, &value);
  return uint32_t(value);
}

// Dark mask pixels are holes in the button.
constexpr uint32_t kMaskThreshold = 32;

}  // namespace

c_GUIB_Button::c_GUIB_Button(const GUIB_WindowParams* params) : c_GUIB_Window(params) {
  // The mouse never focuses a button; Tab does.
  m_Flags &= ~GUIB_WF_FOCUSABLE;
  SetTabStop(true);
  MarkDirty();
}

// Storing null drops the button's reference to each bitmap.
c_GUIB_Button::~c_GUIB_Button() {
  for (uint32_t i = 0; i < GUIB_BUTTON_STATES; ++i) {
    iStore(&m_Images[i], nullptr);
    iStore(&m_Icons[i], nullptr);
  }
  iStore(&m_Mask, nullptr);
}

W_Result c_GUIB_Button::iStore(c_GUIB_Bitmap** slot, c_GUIB_Bitmap* bitmap) {
  // The new reference is taken before the old one is dropped, so storing the bitmap already in the
  // slot cannot destroy it: its count goes from 1 to 2 and back to 1.
  if (bitmap) bitmap->AddRef();
  if (*slot) (*slot)->Release();
  *slot = bitmap;
  return W_OK;
}

W_Result c_GUIB_Button::SetIcon(c_GUIB_Bitmap* icon, uint32_t index) {
  if (index >= GUIB_BUTTON_STATES) return W_ERR_BADCODE;
  iStore(&m_Icons[index], icon);
  MarkDirty();
  return W_OK;
}

W_Result c_GUIB_Button::SetImage(c_GUIB_Bitmap* image, uint32_t index) {
  if (index >= GUIB_BUTTON_STATES) return W_ERR_BADCODE;
  iStore(&m_Images[index], image);
  MarkDirty();
  return W_OK;
}

// Needs no redraw, since Render does not read the mask; it takes effect at the next HitTest.
void c_GUIB_Button::SetMask(c_GUIB_Bitmap* mask) { iStore(&m_Mask, mask); }

void c_GUIB_Button::SetOptions(uint32_t options) {
  if (options == m_Options) return;
  m_Options = options;
  MarkDirty();
}

// ---- Input ------------------------------------------------------------------------------------

void c_GUIB_Button::iClick() {
  TakeFocus();
  SendCue(m_Cue[2]);
  CallHandlers(GUIB_BN_CLICKED, 0, 0);
}

void c_GUIB_Button::OnMouse(int event, const int32_t* point, uint32_t, const GUIB_Rect*) {
  // A handler may let go of the button's last other holder while it runs.
  AddRef();
  switch (event) {
    case GUIB_ME_MOVE:
      // Moves matter just during a press. HitTest includes the mask, so dragging onto a hole
      // disarms the button as leaving it does.
      if ((m_State & GUIB_BS_TRACKING) && point) {
        if (HitTest(point[0], point[1])) m_State |= GUIB_BS_ARMED;
        else m_State &= ~GUIB_BS_ARMED;
        MarkDirty();
      }
      break;
    case GUIB_ME_LDBLCLK:
      // With this option the second press of a double click is dropped, and its release too
      // because tracking never starts. Otherwise it counts as an ordinary press.
      if (m_Options & GUIB_BO_SINGLE_CLICKS) break;
      [[fallthrough]];
    case GUIB_ME_LDOWN:
      CaptureMouse();
      m_State |= GUIB_BS_ARMED | GUIB_BS_TRACKING;
      MarkDirty();
      // The first repeat is due after the longer delay. With the default of 250, a press at tick
      // 1000 repeats from tick 1251 on.
      m_RepeatAt = W_GetTicks() + iProperty(m_Environment, GUIB_EP_REPEAT_DELAY);
      if (m_Options & GUIB_BO_PRESS) iClick();
      break;
    case GUIB_ME_LUP:
      if (m_State & GUIB_BS_TRACKING) {
        ReleaseMouse();
        // With GUIB_BO_PRESS the click already went out on the way down. Otherwise a release away
        // from the button finds it disarmed and sends nothing, which is how a user cancels a
        // press.
        if ((m_State & GUIB_BS_ARMED) && !(m_Options & GUIB_BO_PRESS)) iClick();
        m_State &= ~(GUIB_BS_ARMED | GUIB_BS_TRACKING);
        MarkDirty();
      }
      break;
    case GUIB_ME_ENTER:
      // Without the tracking test, a press begun elsewhere and dragged in would arm this button.
      if (m_State & GUIB_BS_TRACKING) m_State |= GUIB_BS_ARMED;
      SendCue(m_Cue[0]);
      MarkDirty();
      break;
    case GUIB_ME_LEAVE:
      if (m_State & GUIB_BS_TRACKING) m_State &= ~GUIB_BS_ARMED;
      MarkDirty();
      break;
    default:
      break;
  }
  // May destroy the button, so it has to stay the last statement; the cases above break instead of
  // returning to reach it.
  Release();
}

int c_GUIB_Button::OnMessage(int code, uintptr_t param1, uintptr_t param2) {
  if (code == GUIB_MSG_KEYDOWN && !(param1 & (GUIB_KEY_CTRL | GUIB_KEY_ALT))) {
    const uint32_t key = GUIB_PlainKey(uint32_t(param1));
    if (key == GUIB_VK_RETURN || key == GUIB_KEY_SPACE) {
      // The guard lets go on the return below, after the handlers have run.
      c_GUIB_iHold hold(this);
      iClick();
      return 1;
    }
  }
  // The press ends here without a click.
  if (code == GUIB_MSG_CAPTURE_LOST) {
    m_State &= ~(GUIB_BS_ARMED | GUIB_BS_TRACKING);
    MarkDirty();
    return 0;
  }
  // Repeats need both bits: a button still held but no longer under the pointer pauses.
  if (code == GUIB_MSG_TICK && (m_State & GUIB_BS_ARMED) && (m_Flags & GUIB_WF_HOVER)) {
    const auto now = uint32_t(param1);
    if (m_RepeatAt < now) {
      CallHandlers(GUIB_BN_REPEAT, 0, 0);
      // Counted from this tick, not from the missed deadline, so a late tick does not set off a
      // burst of repeats.
      m_RepeatAt = now + iProperty(m_Environment, GUIB_EP_REPEAT_INTERVAL);
      return 1;
    }
  }
  return c_GUIB_Window::OnMessage(code, param1, param2);
}

int c_GUIB_Button::HitTest(int32_t x, int32_t y) {
  if (!GUIB_PointInRect(&m_Rect, x, y)) return 0;
  if (m_Mask) {
    const GUIB_Colour p = m_Mask->ReadPixel(x, y);
    // Sums the three colour channels and ignores alpha: 10, 10, 10 gives 30 and is a hole, 20, 20,
    // 0 gives 40 and is solid.
    if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < kMaskThreshold) return 0;
  }
  return 1;
}

// ---- Drawing ----------------------------------------------------------------------------------

c_GUIB_Button::Look c_GUIB_Button::iCurrentLook() const {
  const bool armed = m_State & GUIB_BS_ARMED;
  const bool hovered = m_Flags & GUIB_WF_HOVER;
  // The order of the tests sets the precedence: disabled beats pressed, and pressed beats hovered.
  if (m_Flags & GUIB_WF_DISABLED) return {GUIB_COL_DISABLED, GUIB_COL_DISABLED, GUIB_COL_DISABLED};
  if (armed && hovered) return {GUIB_COL_PRESSED, GUIB_COL_PRESSED, GUIB_COL_PRESSED};
  if (armed) return {GUIB_COL_NORMAL, GUIB_COL_HOVER, GUIB_COL_NORMAL};
  if (hovered) return {GUIB_COL_HOVER, GUIB_COL_HOVER, GUIB_COL_HOVER};
  return {GUIB_COL_NORMAL, GUIB_COL_NORMAL, GUIB_COL_NORMAL};
}

void c_GUIB_Button::Render() {
  if (!m_Surface) {
    Invalidate(&m_Rect);
    return;
  }
  const Look look = iCurrentLook();
  const int32_t w = m_Rect.right, h = m_Rect.bottom;
  const bool framed = m_Look & GUIB_LOOK_FRAME;
  const GUIB_Colour frame = m_BgColour[GUIB_COL_FRAME];

  if (const c_GUIB_Bitmap* image = m_Images[look.picture]) {
    const int32_t iw = image->GetWidth(), ih = image->GetHeight();
    // What the picture leaves uncovered shows nothing, not the last state's drawing.
    if (iw < w || ih < h) GUIB_iFill(m_Surface, 0, 0, w, h, 0);
    // Centres the picture; one wider than the button gets a negative offset, so 80 on 70 starts at
    // -5.
    image->BlitTo(m_Surface, (w - iw) / 2, (h - ih) / 2, 0, 0, iw, ih);
    if (framed) GUIB_iDrawFrame(m_Surface, m_Rect, frame);
  } else {
    if (framed) {
      // Leaves out the outermost pixel, which the frame covers.
      GUIB_iFill(m_Surface, 1, 1, w - 1, h - 1, m_BgColour[look.face]);
      GUIB_iDrawFrame(m_Surface, m_Rect, frame);
    } else {
      GUIB_iFill(m_Surface, 0, 0, w, h, m_BgColour[look.face]);
    }
    // Comes after fill and frame, which would otherwise paint the corners again.
    if (m_Options & GUIB_BO_CUT_CORNERS) {
      m_Surface->WritePixel(0, 0, 0);
      m_Surface->WritePixel(0, h - 1, 0);
      m_Surface->WritePixel(w - 1, 0, 0);
      m_Surface->WritePixel(w - 1, h - 1, 0);
    }
  }

  // The icon sits directly left of the caption; both together are centred.
  const c_GUIB_Bitmap* icon = m_Icons[look.picture];
  const int32_t ci = icon ? icon->GetWidth() : 0, cj = icon ? icon->GetHeight() : 0;
  // Used when there is no caption: the icon then starts at (w + ci) / 2 - ci, the middle. For w =
  // 70 and ci = 16 that is 27.
  int32_t textStart = (w + ci) / 2;
  const c_GUIB_iCaptionFont font(this);
  if (m_Text && font.Get()) {
    // Widening the area by the icon's width shifts the centred text right by half of it. With w =
    // 70, an icon of 16 and a text of 30, the text starts at 28 and the icon at 12, leaving 12 on
    // both sides.
    GUIB_Rect area{0, 0, w + ci, h};
    font.Get()->GetTextRectW(m_Text, &area, GUIB_TA_HCENTRE | GUIB_TA_VCENTRE);
    font.Get()->OutTextW(m_Surface, m_TextColour[look.text], area.left, area.top, m_Text);
    textStart = area.left;
  }
  if (icon) icon->BlendTo(m_Surface, textStart - ci, (h - cj) / 2, 0, 0, ci, cj);
  Invalidate(&m_Rect);
}
