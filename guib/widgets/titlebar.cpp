// c_GUIB_TitleBar: dragging the parent and the drawing.
#include "guib/widgets/guib_titlebar.h"

#include "guib/widgets/widget_draw.h"

// Moves the parent window while the button is held and paints the caption. A press captures the
// mouse and records two starting points, the pointer in root coordinates and the parent's
// position; later moves set the parent from both. The drag ends on release or when the capture is
// lost.
c_GUIB_TitleBar::c_GUIB_TitleBar(const GUIB_WindowParams* params) : c_GUIB_Window(params) { MarkDirty(); }

void c_GUIB_TitleBar::OnMouse(int event, const int32_t* point, uint32_t, const GUIB_Rect*) {
  switch (event) {
    case GUIB_ME_LDOWN:
      if (!m_Parent || !point) break;
      CaptureMouse();
      m_Dragging = 1;
      m_DragStart[0] = point[0];
      m_DragStart[1] = point[1];
      // SendUp converts the stored point in place through its address, so m_DragStart holds root
      // coordinates from here on.
      SendUp(GUIB_MSG_TO_ROOT, reinterpret_cast<uintptr_t>(m_DragStart), 0);
      m_Parent->GetPosition(&m_ParentStart[0], &m_ParentStart[1]);
      break;
    case GUIB_ME_MOVE:
      if (!m_Dragging || !m_Parent || !point) break;
      {
        // In root coordinates, which do not move with the dragged parent.
        int32_t p[2] = {point[0], point[1]};
        SendUp(GUIB_MSG_TO_ROOT, reinterpret_cast<uintptr_t>(p), 0);
        // The offset is counted from the press, not from the last move, so skipped moves add no
        // error: parent at 100, press at 130, pointer now at 150 gives 120.
        m_Parent->SetPosition(m_ParentStart[0] + p[0] - m_DragStart[0], m_ParentStart[1] + p[1] - m_DragStart[1]);
      }
      break;
    case GUIB_ME_LUP:
      m_Dragging = 0;
      ReleaseMouse();
      break;
    default: break;
  }
}

void c_GUIB_TitleBar::Render() {
  if (!m_Surface) {
    Invalidate(&m_Rect);
    return;
  }
  const int32_t w = m_Rect.right, h = m_Rect.bottom;
  const bool framed = m_Look & GUIB_LOOK_FRAME;
  if (framed) {
    m_Surface->SetColour(m_BgColour[GUIB_COL_FRAME]);
    m_Surface->DrawFilledRect(m_Rect, m_BgColour[GUIB_COL_SURFACE]);
  } else {
    GUIB_iFill(m_Surface, 0, 0, w, h, m_BgColour[GUIB_COL_SURFACE]);
  }
  const c_GUIB_iCaptionFont font(this);
  if (font.Get() && m_Text) {
    const int32_t line = font.LineHeight(), top = (h - line) / 2;
    font.Get()->OutTextRect(m_Surface, m_TextColour[GUIB_COL_NORMAL], m_Text,
                            GUIB_Rect{framed ? 3 : 2, top, w - 4, top + line});
  }
  Invalidate(&m_Rect);
}

int c_GUIB_TitleBar::OnMessage(int code, uintptr_t param1, uintptr_t param2) {
  if (code == GUIB_MSG_CAPTURE_LOST) m_Dragging = 0;
  return c_GUIB_Window::OnMessage(code, param1, param2);
}
