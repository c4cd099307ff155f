// c_GUIB_Slider: range and value, the layout of arrows, track and thumb, and the input that
// moves the value.
#include "guib/widgets/guib_slider.h"

#include <algorithm>
#include <cmath>

#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/widget_draw.h"

namespace {

// Keeps a value within a range and converts between that value and a thumb position in pixels, in
// both directions. Layout sizes the arrows, then the track, then the thumb, and last places the
// thumb from the value. Arrows, keys and the wheel change the value and bring the thumb after it,
// while a drag or a click on the track moves the thumb and derives the value from it. User input
// reports changes to the handlers; SetScrollInfo itself sends no notification.
int32_t iRound(float x) { return int32_t(std::lround(x)); }

// Environment image keys of the arrow icons: plain, and under the mouse.
struct ArrowKeys {
  int32_t plain;
  int32_t hover;
};
constexpr ArrowKeys kUpKeys{1, 2};
constexpr ArrowKeys kDownKeys{3, 4};
constexpr ArrowKeys kLeftKeys{5, 6};
constexpr ArrowKeys kRightKeys{7, 8};

// The button icon indices that show each image: normal and disabled, under the mouse and pressed.
constexpr uint32_t kPlainIcons[] = {GUIB_COL_NORMAL, GUIB_COL_DISABLED};
constexpr uint32_t kHoverIcons[] = {GUIB_COL_HOVER, GUIB_COL_PRESSED};

void iSetArrowIcons(c_GUIB_Button* arrow, const c_GUIB_Environment* env, ArrowKeys keys) {
  if (!arrow) return;
  c_GUIB_Bitmap* image = nullptr;
  // If the image cannot be had, the icons stay as they were. Otherwise the reference from GetImage
  // is given back once they are set.
  if (env->GetImage(keys.plain, &image) == W_OK) {
    for (uint32_t index : kPlainIcons) arrow->SetIcon(image, index);
    image->Release();
  }
  image = nullptr;
  if (env->GetImage(keys.hover, &image) == W_OK) {
    for (uint32_t index : kHoverIcons) arrow->SetIcon(image, index);
    image->Release();
  }
}

}  // namespace

c_GUIB_Slider::c_GUIB_Slider(const GUIB_WindowParams* params) : c_GUIB_Window(params) {
  // A square window counts as vertical.
  m_Kind = GUIB_SK_NO_ARROWS | (m_Rect.bottom < m_Rect.right ? GUIB_SK_HORIZONTAL : GUIB_SK_VERTICAL);
}

// The arrows are children: the base destructor releases them.
c_GUIB_Slider::~c_GUIB_Slider() = default;

int32_t c_GUIB_Slider::iElementSize() const {
  uintptr_t size = 0;
  m_Environment->GetProperty(GUIB_EP_ELEMENT_SIZE, &size);
  return int32_t(size);
}

// ---- Settings ---------------------------------------------------------------------------------

W_Result c_GUIB_Slider::SetScrollInfo(const GUIB_ScrollInfo* info) {
  if (!info) return W_ERR_PARAM;
  if (info->min > info->max) return W_ERR_PARAM;
  float value = info->value;
  if (value < info->min) value = info->min;
  // The value marks the start of the visible page, so it stops one page short of the end: range 0
  // to 100 with page 10 turns 95 into 90.
  if (value > info->max - info->page) value = info->max - info->page;
  m_Min = info->min;
  m_Max = info->max;
  m_Value = value;
  m_Page = info->page;
  m_LineStep = info->lineStep;
  const uint32_t orientation = uint32_t(info->orientation);
  if ((orientation == GUIB_SK_HORIZONTAL || orientation == GUIB_SK_VERTICAL) &&
      orientation != (m_Kind & (GUIB_SK_HORIZONTAL | GUIB_SK_VERTICAL))) {
    // The arrows point along the other axis now; iLayout below sees the flag and loads the
    // matching images.
    m_ReloadImages = 1;
    m_Kind = (m_Kind & ~(GUIB_SK_HORIZONTAL | GUIB_SK_VERTICAL)) | orientation;
  }
  iLayout();
  MarkDirty();
  return W_OK;
}

void c_GUIB_Slider::GetScrollInfo(GUIB_ScrollInfo* out) const {
  if (!out) return;
  out->min = m_Min;
  out->max = m_Max;
  out->value = m_Value;
  out->page = m_Page;
  out->lineStep = m_LineStep;
  out->orientation = int32_t(m_Kind & (GUIB_SK_HORIZONTAL | GUIB_SK_VERTICAL));
}

void c_GUIB_Slider::SetSize(int32_t width, int32_t height) {
  if (width == m_Rect.right && height == m_Rect.bottom) return;
  // The base call comes first because iLayout measures m_Rect.
  c_GUIB_Window::SetSize(width, height);
  iLayout();
}

// ---- Layout -----------------------------------------------------------------------------------

void c_GUIB_Slider::iDropArrows() {
  for (c_GUIB_Button** arrow : {&m_FirstArrow, &m_SecondArrow}) {
    if (*arrow) (*arrow)->ReleaseFromParent();
    *arrow = nullptr;
  }
}

void c_GUIB_Slider::iPlaceArrow(c_GUIB_Button** arrow, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (*arrow) {
    (*arrow)->SetSize(w, h);
    (*arrow)->SetPosition(x, y);
    return;
  }
  const GUIB_WindowParams params = GUIB_iChildParams(this, x, y, w, h, iArrowHandler, this);
  *arrow = new c_GUIB_Button(&params);
  uintptr_t cue = 0;
  m_Environment->GetProperty(GUIB_EP_CUE_CHECK, &cue);
  (*arrow)->SetCue(2, reinterpret_cast<void*>(cue));
  (*arrow)->SetOptions(GUIB_BO_PRESS);
  // The keys reach the slider itself; its arrows are only for the mouse.
  (*arrow)->SetTabStop(false);
  // A new arrow has no icons yet.
  m_ReloadImages = 1;
}

void c_GUIB_Slider::iLoadArrowImages() {
  const bool horizontal = m_Kind & GUIB_SK_HORIZONTAL;
  iSetArrowIcons(m_FirstArrow, m_Environment, horizontal ? kLeftKeys : kUpKeys);
  iSetArrowIcons(m_SecondArrow, m_Environment, horizontal ? kRightKeys : kDownKeys);
}

void c_GUIB_Slider::iLayout() {
  const int32_t w = m_Rect.right, h = m_Rect.bottom;
  const bool horizontal = m_Kind & GUIB_SK_HORIZONTAL;
  const int32_t length = horizontal ? w : h;
  const int32_t cross = horizontal ? h : w;
  const int32_t unit = iElementSize();

  if (m_Kind & GUIB_SK_NO_ARROWS) {
    iDropArrows();
    m_ArrowSize = 0;
    m_TrackStart = 0;
    m_TrackLength = length;
  } else {
    // Half the length is the cap, so the two arrows cannot overlap: a bar 20 long and 16 across
    // with unit 16 gets arrows of 10 and a track of 0.
    m_ArrowSize = std::min({unit, cross, length / 2});
    if (horizontal) {
      iPlaceArrow(&m_FirstArrow, 0, 0, m_ArrowSize, h);
      iPlaceArrow(&m_SecondArrow, w - m_ArrowSize, 0, m_ArrowSize, h);
    } else {
      iPlaceArrow(&m_FirstArrow, 0, 0, w, m_ArrowSize);
      iPlaceArrow(&m_SecondArrow, 0, h - m_ArrowSize, w, m_ArrowSize);
    }
    // Checked after placing, because iPlaceArrow sets the flag when it creates an arrow.
    if (m_ReloadImages) {
      iLoadArrowImages();
      m_ReloadImages = 0;
    }
    m_TrackStart = m_ArrowSize;
    m_TrackLength = length - 2 * m_ArrowSize;
  }

  // Length 0 means no thumb, and OnMouse then ignores everything but the wheel and leaving.
  m_ThumbLength = 0;
  if (m_Mode == GUIB_SM_SCROLL && m_Max - m_Min > m_Page) {
    // Track 200, range 100 and page 10 give a thumb of 20.
    m_ThumbLength = iRound(float(m_TrackLength) * m_Page / (m_Max - m_Min));
    // A long range still leaves a thumb that can be grabbed.
    if (m_ThumbLength < unit / 2 && unit / 2 < m_TrackLength) m_ThumbLength = unit / 2;
  }
  iUpdateThumbPos();
}

void c_GUIB_Slider::iUpdateThumbPos() {
  const float span = m_Max - m_Min - m_Page;
  // With track 200, thumb 20, range 0 to 100, page 10 and value 45, this is 45 / 90 * 180 = 90.
  // The zero test avoids a division by zero.
  m_ThumbPos = span == 0.0f ? 0 : iRound((m_Value - m_Min) / span * float(m_TrackLength - m_ThumbLength));
}

// The inverse of iUpdateThumbPos: pixel 90 of 180 gives back 45. It neither redraws nor notifies;
// the result tells the caller whether the value moved.
bool c_GUIB_Slider::iSetThumbPos(int32_t position) {
  const int32_t limit = m_TrackLength - m_ThumbLength;
  // std::clamp needs its bounds in order, hence the max. If limit is 0, p is 0 too and the
  // division below is not reached.
  const int32_t p = std::clamp(position, 0, std::max(limit, 0));
  m_ThumbPos = p;
  const float old = m_Value;
  // The ends give the ends exactly, whatever the float rounding in between.
  if (p == 0) m_Value = m_Min;
  else if (p == limit) m_Value = m_Max - m_Page;
  else m_Value = m_Min + (m_Max - m_Min - m_Page) * float(p) / float(limit);
  return m_Value != old;
}

// ---- Input ------------------------------------------------------------------------------------

void c_GUIB_Slider::iNotify(int code) {
  // Handlers get the value cut toward zero, so 7.9 arrives as 7; GetScrollInfo gives the fraction.
  CallHandlers(code, uintptr_t(intptr_t(int32_t(m_Value))), 0);
}

// For callers that have set m_Value directly. The thumb is brought into line before the
// notification, so a handler finds both in agreement.
void c_GUIB_Slider::iValueChanged() {
  iUpdateThumbPos();
  MarkDirty();
  iNotify(GUIB_SB_CHANGED);
}

int c_GUIB_Slider::iArrowHandler(c_GUIB_Window* arrow, void* data, int code, uintptr_t, uintptr_t) {
  if (code != GUIB_BN_CLICKED && code != GUIB_BN_REPEAT) return 0;
  auto* self = static_cast<c_GUIB_Slider*>(data);
  // Everything fits on one page, so the click is consumed without effect.
  if (self->m_Max - self->m_Min <= self->m_Page) return 1;
  const float old = self->m_Value;
  if (arrow == self->m_FirstArrow)
    self->m_Value = std::max(self->m_Value - self->m_LineStep, self->m_Min);
  else if (arrow == self->m_SecondArrow)
    self->m_Value = std::min(self->m_Value + self->m_LineStep, self->m_Max - self->m_Page);
  // An arrow held at the end of the range repeats without notifying.
  if (self->m_Value != old) self->iValueChanged();
  return 1;
}

void c_GUIB_Slider::iMoveTo(float value) {
  const float old = m_Value;
  m_Value = std::max(std::min(value, m_Max - m_Page), m_Min);
  if (m_Value != old) iValueChanged();
}

// True means the key is used up, even when the value is already at its limit; false lets OnMessage
// pass it on to the base class.
bool c_GUIB_Slider::iKey(uint32_t key) {
  if (m_Max - m_Min <= m_Page) return false;
  switch (key) {
    case GUIB_VK_UP:
    case GUIB_VK_LEFT: iMoveTo(m_Value - m_LineStep); return true;
    case GUIB_VK_DOWN:
    case GUIB_VK_RIGHT: iMoveTo(m_Value + m_LineStep); return true;
    case GUIB_VK_PRIOR: iMoveTo(m_Value - m_Page); return true;
    case GUIB_VK_NEXT: iMoveTo(m_Value + m_Page); return true;
    case GUIB_VK_HOME: iMoveTo(m_Min); return true;
    case GUIB_VK_END: iMoveTo(m_Max - m_Page); return true;
    default: return false;
  }
}

int c_GUIB_Slider::OnMessage(int code, uintptr_t param1, uintptr_t param2) {
  if (code == GUIB_MSG_KEYDOWN && !(param1 & (GUIB_KEY_CTRL | GUIB_KEY_ALT)) && iKey(GUIB_PlainKey(uint32_t(param1))))
    return 1;
  // The drag ends where it stood: the value is kept and no GUIB_SB_CHANGED is sent from here.
  if (code == GUIB_MSG_CAPTURE_LOST && m_Dragging) {
    m_Dragging = 0;
    MarkDirty();
  }
  return c_GUIB_Window::OnMessage(code, param1, param2);
}

void c_GUIB_Slider::OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect*) {
  if (event == GUIB_ME_WHEEL) {
    const float old = m_Value;
    m_Value -= float(GUIB_GetWheelSteps(buttons)) * m_LineStep;
    if (m_Value > m_Max - m_Page) m_Value = m_Max - m_Page;
    if (m_Value < m_Min) m_Value = m_Min;
    if (m_Value != old) iValueChanged();
    return;
  }
  if (event == GUIB_ME_LEAVE) {
    if (m_ThumbHover) {
      m_ThumbHover = 0;
      MarkDirty();
    }
    return;
  }
  if (m_ThumbLength == 0 || !point) return;
  const int32_t c = ((m_Kind & GUIB_SK_HORIZONTAL) ? point[0] : point[1]) - m_TrackStart;
  const bool onThumb = m_ThumbPos <= c && c < m_ThumbPos + m_ThumbLength;
  switch (event) {
    case GUIB_ME_MOVE:
      if (m_Dragging) {
        if (iSetThumbPos(c - m_DragOffset)) {
          MarkDirty();
          iNotify(GUIB_SB_TRACKING);
        }
      } else if (int32_t(onThumb) != m_ThumbHover) {
        m_ThumbHover = onThumb;
        MarkDirty();
      }
      break;
    case GUIB_ME_LDOWN:
    case GUIB_ME_LDBLCLK:
      if (onThumb) {
        CaptureMouse();
        m_Dragging = 1;
        // Where in the thumb it was grabbed. With the thumb at 40 and a press at 46 the offset is
        // 6, so a move to 76 puts the thumb at 70 and it does not jump.
        m_DragOffset = c - m_ThumbPos;
      } else if (iSetThumbPos(c - m_ThumbLength / 2)) {
        // The thumb centres on the click.
        MarkDirty();
        iNotify(GUIB_SB_CHANGED);
      }
      break;
    case GUIB_ME_LUP:
      if (m_Dragging) {
        ReleaseMouse();
        m_Dragging = 0;
        // The release point counts as the last move. GUIB_SB_CHANGED follows even if the value did
        // not move, closing the run of GUIB_SB_TRACKING.
        iSetThumbPos(c - m_DragOffset);
        MarkDirty();
        iNotify(GUIB_SB_CHANGED);
      }
      break;
    default:
      break;
  }
}
