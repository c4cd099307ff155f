// The widget side of input: the search for the widget under the mouse, hover, capture, focus,
// activation and stacking order, and closing.
#include "guib/widgets/child_snapshot.h"
#include "guib/widgets/guib_window.h"

namespace {

bool iIsPress(int event) {
  return event == GUIB_ME_LDOWN || event == GUIB_ME_RDOWN || event == GUIB_ME_MDOWN;
}

uintptr_t iSelf(c_GUIB_Window* widget) { return reinterpret_cast<uintptr_t>(widget); }

// A leaf that neither holds the capture nor is modal can take only a point inside its own area
// and the clip: most widgets of a tree are passed by without a call.
bool iPassesBy(const c_GUIB_Window* child, const int32_t* p, const GUIB_Rect& clip) {
  if (child->GetFlags() & (GUIB_WF_MODAL | GUIB_WF_CAPTURED)) return false;
  if (child->GetChildren() && child->GetChildren()->count != 0) return false;
  int32_t x = 0, y = 0, w = 0, h = 0;
  child->GetPosition(&x, &y);
  child->GetSize(&w, &h);
  return p[0] < x || p[1] < y || p[0] >= x + w || p[1] >= y + h || !GUIB_PointInRect(&clip, p[0], p[1]);
}

}  // namespace

int c_GUIB_Window::DispatchMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip) {
  if (m_Leaving || (m_Flags & GUIB_WF_DISABLED) || !(m_Flags & GUIB_WF_VISIBLE)) return 0;
  // The widget may be closed or released by what it calls; it lives until the event is done.
  c_GUIB_iHold hold(this);
  const int32_t p[2] = {point[0] - m_X, point[1] - m_Y};
  GUIB_Rect c{clip->left - m_X, clip->top - m_Y, clip->right - m_X, clip->bottom - m_Y};
  if (!GUIB_IntersectRect(&c, &m_Rect)) c = GUIB_Rect{0, 0, 0, 0};

  if (!(m_Flags & GUIB_WF_CAPTURED)) {
    if (m_Children && m_Children->count != 0) {
      c_GUIB_iChildSnapshot children(m_Children, false);
      for (size_t i = 0; i < children.Count(); ++i) {
        if (iPassesBy(children[i], p, c)) continue;
        if (children[i]->DispatchMouse(event, p, buttons, &c)) {
          if (iIsPress(event)) Activate();
          return 1;
        }
      }
    }
    const bool hit = GUIB_PointInRect(&c, p[0], p[1]) && HitTest(p[0], p[1]);
    if (!hit) {
      if (!(m_Flags & GUIB_WF_MODAL)) return 0;
      // The pointer is over nothing that takes it: neither the box's own widgets nor any behind.
      if (event == GUIB_ME_MOVE) SendToParent(GUIB_MSG_HOVER, 0, 0);
      if (iIsPress(event) || event == GUIB_ME_LDBLCLK) OnMouse(GUIB_ME_OUTSIDE, p, buttons, clip);
      return 1;
    }
  }
  if (!(m_Flags & GUIB_WF_HOVER)) SendToParent(GUIB_MSG_HOVER, iSelf(this), 0);
  m_LastMouse[0] = p[0];
  m_LastMouse[1] = p[1];
  m_HoverStart = 0;
  OnMouse(event, p, buttons, clip);
  if (iIsPress(event)) Activate();
  return 1;
}

// ---- Hover --------------------------------------------------------------------------------------

void c_GUIB_Window::MouseEnter() {
  if (m_Flags & GUIB_WF_HOVER) return;
  m_Flags |= GUIB_WF_HOVER;
  OnMouse(GUIB_ME_ENTER, nullptr, 0, nullptr);
  CallHandlers(GUIB_ME_ENTER, 0, 0);
}

void c_GUIB_Window::MouseLeave() {
  if (!(m_Flags & GUIB_WF_HOVER)) return;
  if (m_HintShown) {
    SendToParent(GUIB_MSG_HIDE_HINT, 0, 0);
    m_HintShown = 0;
  }
  m_Flags &= ~GUIB_WF_HOVER;
  OnMouse(GUIB_ME_LEAVE, nullptr, 0, nullptr);
  CallHandlers(GUIB_ME_LEAVE, 0, 0);
}

// ---- Capture and focus --------------------------------------------------------------------------

void c_GUIB_Window::CaptureMouse() {
  if (m_Flags & GUIB_WF_CAPTURED) return;
  m_Flags |= GUIB_WF_CAPTURED;
  SendToParent(GUIB_MSG_CAPTURE, iSelf(this), 0);
}

void c_GUIB_Window::ReleaseMouse() {
  if (!(m_Flags & GUIB_WF_CAPTURED)) return;
  m_Flags &= ~GUIB_WF_CAPTURED;
  SendToParent(GUIB_MSG_RELEASE, iSelf(this), 0);
}

void c_GUIB_Window::TakeFocus() {
  if (m_Flags & GUIB_WF_FOCUSABLE) iFocus();
}

void c_GUIB_Window::FocusByKey() {
  if ((m_Flags & GUIB_WF_FOCUSABLE) || m_TabStop) iFocus();
}

void c_GUIB_Window::iFocus() {
  if (m_Flags & GUIB_WF_FOCUSED) return;
  SendToParent(GUIB_MSG_FOCUS, iSelf(this), 0);
  m_Flags |= GUIB_WF_FOCUSED;
  OnMessage(GUIB_MSG_FOCUS_CHANGED, 1, 0);
  MarkDirty();
}

void c_GUIB_Window::DropFocus() {
  if (!(m_Flags & GUIB_WF_FOCUSED)) return;
  SendToParent(GUIB_MSG_UNFOCUS, iSelf(this), 0);
  m_Flags &= ~GUIB_WF_FOCUSED;
  OnMessage(GUIB_MSG_FOCUS_CHANGED, 0, 0);
  MarkDirty();
}

// ---- Activation and stacking --------------------------------------------------------------------

void c_GUIB_Window::Activate() {
  if (!(m_Flags & GUIB_WF_ACTIVATABLE) || (m_Flags & GUIB_WF_ACTIVE)) return;
  SendToParent(GUIB_MSG_ACTIVATE, iSelf(this), 0);
  m_Flags |= GUIB_WF_ACTIVE;
  if (m_ActiveChild) m_ActiveChild->Activate();
  BringToFront();
  OnMessage(GUIB_MSG_ACTIVATE, 1, 0);
  MarkDirty();
}

void c_GUIB_Window::Deactivate() {
  if (!(m_Flags & GUIB_WF_ACTIVATABLE) || !(m_Flags & GUIB_WF_ACTIVE)) return;
  m_Flags &= ~GUIB_WF_ACTIVE;
  if (m_ActiveChild) m_ActiveChild->Deactivate();
  OnMessage(GUIB_MSG_ACTIVATE, 0, 0);
  MarkDirty();
}

void c_GUIB_Window::BringToFront() { SendToParent(GUIB_MSG_TO_FRONT, iSelf(this), 0); }

// ---- Closing ------------------------------------------------------------------------------------

int c_GUIB_Window::Close() {
  const int refused = CallHandlers(GUIB_MSG_CLOSE, iSelf(this), 0);
  if (refused) return refused;
  return SendToParent(GUIB_MSG_CLOSE, m_Id, 0);
}
