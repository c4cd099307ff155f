// c_GUIB_Label: background, frame and the caption laid out by the text format.
#include "guib/widgets/guib_label.h"

#include "guib/widgets/widget_draw.h"

// Paints a static caption: Render refills the whole surface, adds the optional frame, places the
// text and hands the area on with Invalidate.
c_GUIB_Label::c_GUIB_Label(const GUIB_WindowParams* params) : c_GUIB_Window(params) { MarkDirty(); }

void c_GUIB_Label::Render() {
  // Without a surface there is nothing to paint, but the area still has to be recomposed.
  if (!m_Surface) {
    Invalidate(&m_Rect);
    return;
  }
  const bool disabled = m_Flags & GUIB_WF_DISABLED;
  const GUIB_Colour background = m_BgColour[disabled ? GUIB_COL_DISABLED : GUIB_COL_SURFACE];
  const GUIB_Colour text = m_TextColour[disabled ? GUIB_COL_DISABLED : GUIB_COL_NORMAL];
  const int32_t w = m_Rect.right, h = m_Rect.bottom;
  GUIB_iFill(m_Surface, 0, 0, w, h, background);
  GUIB_Rect area = m_Rect;
  if (m_Look & GUIB_LOOK_FRAME) {
    GUIB_iDrawFrame(m_Surface, m_Rect, m_BgColour[GUIB_COL_FRAME]);
    area = GUIB_Rect{3, 1, w - 4, h - 1};
  }
  const c_GUIB_iCaptionFont font(this);
  if (m_Text && font.Get()) {
    // An exact comparison: GUIB_TF_WRAP combined with alignment bits takes the single-line branch.
    if (m_TextFormat == GUIB_TF_WRAP) {
      font.Get()->OutTextRect(m_Surface, text, m_Text, area);
    } else {
      uint32_t format = m_TextFormat;
      // A label lower than a line always centres its line vertically.
      if (area.bottom - area.top < font.LineHeight())
        format = (format & ~(GUIB_TA_TOP | GUIB_TA_BOTTOM)) | GUIB_TA_VCENTRE;
      // The call replaces area with the rectangle of the aligned text, whose left and top then
      // place the output.
      font.Get()->GetTextRectW(m_Text, &area, format);
      font.Get()->OutTextW(m_Surface, text, area.left, area.top, m_Text);
    }
  }
  Invalidate(&m_Rect);
}
