// The host's keyboard beyond the focused widget: a key press nobody there took goes to the
// focused widget's ancestors, Tab and Shift+Tab move the focus over the tab stops, and the rest
// reaches the host's handlers. The focus frame is drawn over the composed picture, by the host
// alone, so that it looks the same on every output and over every class.
#include "guib/widgets/child_snapshot.h"
#include "guib/widgets/guib_focus.h"
#include "guib/widgets/guib_master.h"

namespace {

// The frame's dots alternate between two colours, so that it shows on any background.
constexpr GUIB_Colour kFrameDark = 0xFF000000;
constexpr GUIB_Colour kFrameLight = 0xFFFFFFFF;

bool iShownAndEnabled(const c_GUIB_Window* w) {
  return (w->GetFlags() & GUIB_WF_VISIBLE) && !(w->GetFlags() & GUIB_WF_DISABLED);
}

}  // namespace

void c_GUIB_MasterWindow::iSendKeyDown(uint32_t keyCode) {
  c_GUIB_Window* focused = m_Focused;
  if (!focused) return iKeyNotTaken(nullptr, keyCode);
  c_GUIB_iHold hold(focused);
  if (focused->Broadcast(GUIB_MSG_KEYDOWN, keyCode, 0, GUIB_BM_SKIP_DISABLED | GUIB_BM_SKIP_HIDDEN | GUIB_BM_NO_CHILDREN))
    return;
  iKeyNotTaken(focused, keyCode);
}

void c_GUIB_MasterWindow::iKeyNotTaken(c_GUIB_Window* from, uint32_t keyCode) {
  for (c_GUIB_Window* w = from ? from->GetParent() : nullptr; w && w != this; w = w->GetParent()) {
    if (!iShownAndEnabled(w)) continue;
    c_GUIB_iHold hold(w);
    if (w->OnMessage(GUIB_MSG_KEYDOWN, keyCode, 0)) return;
  }
  const bool tab = GUIB_PlainKey(keyCode) == GUIB_VK_TAB && !(keyCode & (GUIB_KEY_CTRL | GUIB_KEY_ALT));
  if (tab) return iTraverse(keyCode & GUIB_KEY_SHIFT);
  CallHandlers(GUIB_MSG_KEYDOWN, keyCode, 0);
}

void c_GUIB_MasterWindow::iTraverse(bool backwards) {
  // Within the modal widget that holds the focus: nothing behind it can be worked meanwhile.
  c_GUIB_Window* scope = this;
  for (c_GUIB_Window* w = m_Focused; w && w != this; w = w->GetParent())
    if (w->GetFlags() & GUIB_WF_MODAL) {
      scope = w;
      break;
    }
  if (c_GUIB_Window* next = GUIB_NextTabStop(scope, m_Focused, backwards)) next->FocusByKey();
}

// ---- The focus frame ----------------------------------------------------------------------------

bool c_GUIB_MasterWindow::GetFocusFrame(GUIB_Rect* out) const {
  if (m_HasFrame && out) *out = m_FrameRect;
  return m_HasFrame;
}

bool c_GUIB_MasterWindow::iWantedFrame(GUIB_Rect* out) const {
  if (!m_FrameOption || !m_KeyCues || !GUIB_TakesKeyFocus(m_Focused)) return false;
  GUIB_Rect local{};
  m_Focused->GetFocusRect(&local);
  int32_t x = 0, y = 0;
  GUIB_RootPosition(m_Focused, &x, &y);
  *out = GUIB_Rect{local.left + x, local.top + y, local.right + x, local.bottom + y};
  return GUIB_IntersectRect(out, &m_Rect) != 0;
}

void c_GUIB_MasterWindow::iUpdateFocusFrame() {
  GUIB_Rect wanted{};
  const bool has = iWantedFrame(&wanted);
  const bool same = has == m_HasFrame && (!has || (wanted.left == m_FrameRect.left && wanted.top == m_FrameRect.top &&
                                                   wanted.right == m_FrameRect.right &&
                                                   wanted.bottom == m_FrameRect.bottom));
  if (same) return;
  if (m_HasFrame) iAddDirty(m_FrameRect);
  if (has) iAddDirty(wanted);
  m_HasFrame = has;
  m_FrameRect = wanted;
}

void c_GUIB_MasterWindow::iDrawFocusFrame(const GUIB_Rect& clip) {
  if (!m_HasFrame || !m_Surface) return;
  const GUIB_Rect& f = m_FrameRect;
  const auto dot = [&](int32_t x, int32_t y) {
    if (GUIB_PointInRect(&clip, x, y)) m_Surface->WritePixel(x, y, ((x + y) & 1) ? kFrameDark : kFrameLight);
  };
  for (int32_t x = f.left; x < f.right; ++x) {
    dot(x, f.top);
    dot(x, f.bottom - 1);
  }
  for (int32_t y = f.top + 1; y < f.bottom - 1; ++y) {
    dot(f.left, y);
    dot(f.right - 1, y);
  }
}
