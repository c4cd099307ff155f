// c_GUIB_ScrollBar: the slider set up with arrows and a proportional thumb, and its drawing.
#include "guib/widgets/guib_scrollbar.h"

#include "guib/widgets/widget_draw.h"

// Sets the slider up as a scroll bar, with arrows, scroll mode, a page of 10 and a tab stop, and
// paints it from the thumb position and length that the slider's layout and input code maintain.
c_GUIB_ScrollBar::c_GUIB_ScrollBar(const GUIB_WindowParams* params) : c_GUIB_Slider(params) {
  m_Kind &= ~GUIB_SK_NO_ARROWS;
  m_Mode = GUIB_SM_SCROLL;
  m_Page = 10.0f;
  SetTabStop(true);
  // Has to follow the settings above, since it creates the arrows and sizes the thumb from them.
  iLayout();
  MarkDirty();
}

void c_GUIB_ScrollBar::Render() {
  if (!m_Surface) {
    Invalidate(&m_Rect);
    return;
  }
  GUIB_Colour track = m_BgColour[GUIB_COL_FIELD];
  GUIB_Colour thumb = m_BgColour[GUIB_COL_NORMAL];
  if (m_Flags & GUIB_WF_DISABLED) {
    track = thumb = m_BgColour[GUIB_COL_DISABLED];
  } else if (m_Dragging) {
    thumb = m_BgColour[GUIB_COL_PRESSED];
  } else if (m_ThumbHover) {
    thumb = m_BgColour[GUIB_COL_HOVER];
  } else {
    // The resting thumb is always opaque, whatever the face colour's alpha.
    thumb |= 0xFF000000;
  }
  const int32_t w = m_Rect.right, h = m_Rect.bottom;
  GUIB_iFill(m_Surface, 0, 0, w, h, track);
  if (m_ThumbLength != 0) {
    // m_ThumbPos counts from the start of the track: start 16, position 30 and length 20 paint 46
    // to 66.
    const int32_t from = m_TrackStart + m_ThumbPos, to = from + m_ThumbLength;
    const GUIB_Rect rect = (m_Kind & GUIB_SK_HORIZONTAL) ? GUIB_Rect{from, 0, to, h} : GUIB_Rect{0, from, w, to};
    m_Surface->SetColour(m_BgColour[GUIB_COL_FRAME]);
    m_Surface->DrawFilledRect(rect, thumb);
  }
  if (m_Look & GUIB_LOOK_FRAME) GUIB_iDrawFrame(m_Surface, m_Rect, m_BgColour[GUIB_COL_FRAME]);
  Invalidate(&m_Rect);
}
