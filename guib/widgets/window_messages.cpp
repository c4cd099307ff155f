// How messages travel: up the parent chain (SendUp), down a subtree (Broadcast), and the widget
// side of recomposition (the search for dirty rectangles and the copying of surfaces). Also the
// base OnMessage with the hint timer.
#include "guib/widgets/child_snapshot.h"
#include "guib/widgets/guib_window.h"

namespace {

// The wait before a hint shows, after the first tick that followed the last mouse event.
constexpr uint32_t kHintDelay = 1000;

// Shifts all four edges, so the size stays: {0, 0, 20, 10} moved by (5, 7) becomes {5, 7, 25, 17}.
GUIB_Rect iMoved(const GUIB_Rect& r, int32_t dx, int32_t dy) {
  return GUIB_Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

// Packs the steps into the top byte as a sign bit and a 7-bit magnitude, keeping the lower 24
// bits. -3 gives 0x83 and 200 is cut to 0x7F. The range is tested before negating, so the smallest
// int32_t does not overflow.
uint32_t GUIB_SetWheelSteps(uint32_t buttons, int32_t steps) {
  const uint32_t magnitude = steps < 0 ? (steps < -127 ? 127u : uint32_t(-steps)) : (steps > 127 ? 127u : uint32_t(steps));
  const uint32_t top = (steps < 0 ? 0x80u : 0u) | magnitude;
  return (buttons & 0x00FFFFFFu) | (top << 24);
}

// The reverse of GUIB_SetWheelSteps: a top byte of 0x83 has magnitude 3 and the sign bit set, so
// it gives -3.
int32_t GUIB_GetWheelSteps(uint32_t buttons) {
  const int32_t magnitude = int32_t((buttons >> 24) & 0x7F);
  return (buttons & 0x80000000u) ? -magnitude : magnitude;
}

// ---- Up the parent chain ------------------------------------------------------------------------

int c_GUIB_Window::SendUp(int code, uintptr_t param1, uintptr_t param2) {
  // Messages that carry a position get a copy of it per level, moved by each widget they leave.
  GUIB_Rect rect{};
  int32_t point[2] = {};
  c_GUIB_Window* r = this;
  for (;;) {
    // Null at the top of the tree, which ends the climb after the switch.
    c_GUIB_Window* parent = r->m_Parent;
    switch (code) {
      case GUIB_MSG_ACTIVATE:
        if (r->m_Flags & GUIB_WF_ACTIVATABLE) {
          // The nearest activatable ancestor answers and the climb ends there, without OnMessage.
          // If the sender is already the stored child, Deactivate does nothing, because Activate
          // sets GUIB_WF_ACTIVE only after this call.
          if (r->m_ActiveChild) r->m_ActiveChild->Deactivate();
          r->m_ActiveChild = reinterpret_cast<c_GUIB_Window*>(param1);
          return 1;
        }
        break;
      case GUIB_MSG_FORGET:
        if (r->m_Flags & GUIB_WF_ACTIVATABLE) {
          // Cleared only if it still names the leaving widget; another active child stays.
          if (r->m_ActiveChild == reinterpret_cast<c_GUIB_Window*>(param1)) r->m_ActiveChild = nullptr;
          return 1;
        }
        break;
      case GUIB_MSG_INVALIDATE:
        if (parent) {
          // From the second level on param2 points at rect itself; iMoved returns a new value, so
          // the old one is fully read before it is overwritten. The top widget adds no offset, so
          // the result is in its coordinates.
          rect = iMoved(*reinterpret_cast<const GUIB_Rect*>(param2), r->m_X, r->m_Y);
          param2 = reinterpret_cast<uintptr_t>(&rect);
        }
        break;
      case GUIB_MSG_TO_ROOT:
        if (parent) {
          // Changed in place, unlike the other positions: the caller's own array carries the
          // answer back.
          auto* p = reinterpret_cast<int32_t*>(param1);
          p[0] += r->m_X;
          p[1] += r->m_Y;
        }
        break;
      case GUIB_MSG_SHOW_HINT:
        if (parent) {
          const auto* p = reinterpret_cast<const int32_t*>(param1);
          point[0] = p[0] + r->m_X;
          point[1] = p[1] + r->m_Y;
          param1 = reinterpret_cast<uintptr_t>(point);
        }
        break;
      case GUIB_MSG_TO_FRONT: {
        uintptr_t head = 0;
        // A child already in front is neither moved nor redrawn.
        if (W_ListGet(r->m_Children, 0, &head, nullptr) == W_OK && head != param1) {
          W_ListMove(r->m_Children, param1, W_LIST_HEAD, 0);
          reinterpret_cast<c_GUIB_Window*>(param1)->MarkDirty();
        }
        if (!parent) return 0;
        // The next level raises this widget in turn, so the whole branch comes to the front, not
        // just the widget that asked.
        param1 = reinterpret_cast<uintptr_t>(r);
        break;
      }
      case GUIB_MSG_HOVER:
      case GUIB_MSG_UNHOVER:
      case GUIB_MSG_CAPTURE:
      case GUIB_MSG_RELEASE:
      case GUIB_MSG_FOCUS:
      case GUIB_MSG_UNFOCUS:
      case GUIB_MSG_KEYSTATE:
      case GUIB_MSG_CLOSE:
      case GUIB_MSG_DIRTY_RECT:
      case GUIB_MSG_HIDE_HINT:
      case GUIB_MSG_CUE:
      case GUIB_MSG_GET_ROOT:
        break;
      default:
        parent = nullptr;  // not forwarded: the receiver handles it
        break;
    }
    if (!parent) break;
    r = parent;
  }
  // Only the widget where the climb ends is tested; disabled ones on the way still pass messages
  // on.
  if (r->m_Flags & GUIB_WF_DISABLED) return 0;
  return r->OnMessage(code, param1, param2);
}

int c_GUIB_Window::SendToParent(int code, uintptr_t param1, uintptr_t param2) {
  // Starts at the parent, so a widget does not receive its own notice. Without a parent the
  // message is dropped and the result is 0.
  return m_Parent ? m_Parent->SendUp(code, param1, param2) : 0;
}

void c_GUIB_Window::Invalidate(const GUIB_Rect* r) {
  if (!r) return;
  // The step from the widget's own coordinates to the parent's is made here, because SendUp begins
  // at the parent and adds only the offsets from there on.
  const GUIB_Rect moved = iMoved(*r, m_X, m_Y);
  SendToParent(GUIB_MSG_INVALIDATE, 0, reinterpret_cast<uintptr_t>(&moved));
}

// ---- Down a subtree -----------------------------------------------------------------------------

int c_GUIB_Window::Broadcast(int code, uintptr_t param1, uintptr_t param2, uint32_t mode) {
  // Either skip leaves out the whole subtree, not just this widget.
  if ((mode & GUIB_BM_SKIP_DISABLED) && (m_Flags & GUIB_WF_DISABLED)) return 0;
  if ((mode & GUIB_BM_SKIP_HIDDEN) && !(m_Flags & GUIB_WF_VISIBLE)) return 0;
  switch (code) {
    case GUIB_MSG_UPDATE:
      if (m_Flags & GUIB_WF_DIRTY) {
        // Cleared before drawing, so a MarkDirty made during Render counts for the next update.
        m_Flags &= ~GUIB_WF_DIRTY;
        if (m_Flags & GUIB_WF_NOSURFACE) Invalidate(&m_Rect);
        else Render();
      }
      break;
    case GUIB_MSG_COMPOSE:
    case GUIB_MSG_COLLECT:
      return iBroadcastCompose(code, reinterpret_cast<GUIB_ComposeRecord*>(param1),
                               reinterpret_cast<const GUIB_Rect*>(param2), mode);
    case GUIB_MSG_INVALIDATE_TREE:
      Invalidate(&m_Rect);
      break;
    default:
      break;
  }
  c_GUIB_iHold hold(this);
  // Children get the message before the widget itself. Their result is dropped; the caller sees
  // that of OnMessage.
  if (!(mode & GUIB_BM_NO_CHILDREN)) BroadcastChildren(code, param1, param2, mode);
  return OnMessage(code, param1, param2);
}

int c_GUIB_Window::BroadcastChildren(int code, uintptr_t param1, uintptr_t param2, uint32_t mode) {
  if (!m_Children || m_Children->count == 0) return 0;
  c_GUIB_iChildSnapshot children(m_Children, mode & GUIB_BM_REVERSE);
  int result = 0;
  for (size_t i = 0; i < children.Count(); ++i) {
    result = children[i]->Broadcast(code, param1, param2, mode);
    // Without GUIB_BM_ALL the first non-zero answer ends the walk. With it each child is reached
    // and the last one's result is returned.
    if (result != 0 && !(mode & GUIB_BM_ALL)) break;
  }
  return result;
}

int c_GUIB_Window::iBroadcastCompose(int code, GUIB_ComposeRecord* record, const GUIB_Rect* origin,
                                     uint32_t mode) {
  if (!(m_Flags & GUIB_WF_VISIBLE) || m_Leaving) return 0;
  // A copy per widget: iComposePart narrows it for the children below, while the siblings still
  // start from the parent's clip.
  GUIB_Rect clip = *record->clip;
  GUIB_ComposeRecord own{record->target, record->dirty, &clip};
  // Origin is the parent's place in root coordinates: with (100, 50) there and this widget at (10,
  // 5), a size of 200 by 30 gives {110, 55, 310, 85}.
  const int32_t left = origin->left + m_X, top = origin->top + m_Y;
  const GUIB_Rect rootRect{left, top, left + m_Rect.right, top + m_Rect.bottom};
  if (code == GUIB_MSG_COMPOSE) {
    // Composing goes through OnMessage, so a widget that overrides it can draw in its own way.
    OnMessage(GUIB_MSG_COMPOSE, reinterpret_cast<uintptr_t>(&own), reinterpret_cast<uintptr_t>(&rootRect));
  } else {
    GUIB_Rect visible;
    if (iComposePart(GUIB_MSG_COLLECT, &own, &rootRect, &visible))
      SendUp(GUIB_MSG_DIRTY_RECT, 0, reinterpret_cast<uintptr_t>(&visible));
  }
  // An empty clip leaves the whole subtree out.
  if (clip.left >= clip.right || clip.top >= clip.bottom || !m_Children || m_Children->count == 0) return 0;
  // Back to front: the head of the list is composed last and ends up on top.
  c_GUIB_iChildSnapshot children(m_Children, true);
  for (size_t i = 0; i < children.Count(); ++i)
    children[i]->Broadcast(code, reinterpret_cast<uintptr_t>(&own), reinterpret_cast<uintptr_t>(&rootRect), mode);
  return 0;
}

int c_GUIB_Window::iComposePart(int code, GUIB_ComposeRecord* record, const GUIB_Rect* rootRect,
                                GUIB_Rect* visible) {
  GUIB_Rect* clip = record->clip;
  // The clip keeps only the part inside this widget, so children cannot show beyond it.
  if (!GUIB_IntersectRect(clip, rootRect)) {
    *clip = GUIB_Rect{0, 0, 0, 0};
    return 0;
  }
  GUIB_Rect area = *clip;
  // The dirty area limits only what is copied now, not the clip handed to the children. Where the
  // two do not meet, the clip is emptied and the subtree is skipped.
  if (!GUIB_IntersectRect(&area, record->dirty)) {
    *clip = GUIB_Rect{0, 0, 0, 0};
    return 0;
  }
  // The source offset is the distance into the widget: with its left edge at 110 and the area
  // starting at 150, copying starts at surface column 40.
  if (code == GUIB_MSG_COMPOSE && m_Surface && !(m_Flags & GUIB_WF_NOSURFACE))
    m_Surface->BlendTo(record->target, area.left, area.top, area.left - rootRect->left,
                       area.top - rootRect->top, area.right - area.left, area.bottom - area.top);
  if (visible) *visible = area;
  return 1;
}

// ---- The base receiver --------------------------------------------------------------------------

int c_GUIB_Window::OnMessage(int code, uintptr_t param1, uintptr_t param2) {
  switch (code) {
    case GUIB_MSG_COMPOSE:
      return iComposePart(code, reinterpret_cast<GUIB_ComposeRecord*>(param1),
                          reinterpret_cast<const GUIB_Rect*>(param2), nullptr);
    case GUIB_MSG_TICK: {
      if (!(m_Flags & GUIB_WF_HOVER) || m_HintShown || !m_Hint || !m_Hint->GetText()) return 0;
      const auto now = uint32_t(param1);
      // Zero means that the wait has not started; DispatchMouse resets it at each mouse event it
      // delivers. If the first tick comes at 5000, a tick at 6000 is still too early and one at
      // 6001 shows the hint.
      if (m_HoverStart == 0) {
        m_HoverStart = now;
      } else if (now > m_HoverStart + kHintDelay) {
        // Given in the parent's coordinates, because the message starts its climb there.
        const int32_t point[2] = {m_LastMouse[0] + m_X, m_LastMouse[1] + m_Y};
        // Set before sending, so a tick during the call does not show the hint again. MouseLeave
        // clears it.
        m_HintShown = 1;
        SendToParent(GUIB_MSG_SHOW_HINT, reinterpret_cast<uintptr_t>(point),
                     reinterpret_cast<uintptr_t>(m_Hint->GetText()));
      }
      return 0;
    }
    case GUIB_MSG_SHOW_HINT:
    case GUIB_MSG_HIDE_HINT:
      return CallHandlers(code, param1, param2);
    default:
      return 0;
  }
}
