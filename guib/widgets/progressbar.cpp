// c_GUIB_ProgressBar: position, percentage text and the drawing.
#include "guib/widgets/guib_progressbar.h"

#include <algorithm>

#include "guib/widgets/widget_draw.h"

// Stores a position together with the filled width, percentage and text derived from it, then
// draws from those stored values. SetProgress does the deriving and marks the bar dirty unless
// told not to; Render only paints and invalidates.
c_GUIB_ProgressBar::c_GUIB_ProgressBar(const GUIB_WindowParams* params) : c_GUIB_Window(params) { MarkDirty(); }

void c_GUIB_ProgressBar::SetProgress(int32_t pos, uint32_t flags) {
  pos = std::clamp(pos, m_Min, m_Max);
  if (pos == m_Pos) return;
  m_Pos = pos;
  // 64-bit products: a wide bar over a long range must not overflow.
  const int64_t done = int64_t(pos) - m_Min;
  const int64_t length = (m_Look & GUIB_LOOK_FRAME) ? m_Rect.right - 1 : m_Rect.right;
  // An empty range counts as complete, which also avoids dividing by zero. With m_Min 0, m_Range
  // 200, pos 50 and a length of 120, this gives 25 percent and 30 pixels.
  m_Percent = m_Range ? int32_t(100 * done / m_Range) : 100;
  m_Filled = m_Range ? int32_t(length * done / m_Range) : int32_t(length);
  iBuildText();
  if (!(flags & GUIB_PB_NO_REDRAW)) MarkDirty();
}

void c_GUIB_ProgressBar::iBuildText() {
  int32_t value = std::clamp(m_Percent, 0, 100);
  // Right-aligned in three characters, then " %".
  for (int i = 2; i >= 0; --i) {
    // Leading zeros become spaces, but the last digit is kept: 7 gives "  7 %" and 0 gives "  0
    // %".
    m_Text[i] = (value != 0 || i == 2) ? char('0' + value % 10) : ' ';
    value /= 10;
  }
  m_Text[3] = ' ';
  m_Text[4] = '%';
  m_Text[5] = '\0';
}

void c_GUIB_ProgressBar::Render() {
  if (!m_Surface) {
    Invalidate(&m_Rect);
    return;
  }
  const int32_t w = m_Rect.right, h = m_Rect.bottom;
  const bool framed = m_Look & GUIB_LOOK_FRAME;
  const GUIB_Rect inner = framed ? GUIB_Rect{1, 1, w - 1, h - 1} : m_Rect;
  if (m_Filled > 0) GUIB_iFill(m_Surface, 0, 0, m_Filled, inner.bottom, m_BgColour[GUIB_COL_HOVER]);
  if (m_Filled < inner.right) GUIB_iFill(m_Surface, m_Filled, 0, inner.right, inner.bottom, m_BgColour[GUIB_COL_NORMAL]);
  // Drawn after the fills, which start at 0,0 and run under the top and left edges.
  if (framed) GUIB_iDrawFrame(m_Surface, m_Rect, m_BgColour[GUIB_COL_FRAME]);
  const c_GUIB_iCaptionFont font(this);
  if (m_Text[0] && font.Get()) {
    GUIB_Rect area = m_Rect;
    font.Get()->GetTextRectA(m_Text, &area, GUIB_TA_HCENTRE | GUIB_TA_VCENTRE);
    font.Get()->OutTextA(m_Surface, m_TextColour[GUIB_COL_NORMAL], area.left, area.top, m_Text);
  }
  Invalidate(&m_Rect);
}
