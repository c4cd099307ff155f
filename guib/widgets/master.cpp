// c_GUIB_MasterWindow: the output, the receiving end of the messages widgets send up to the
// root, and the frame: deferred closes, tick, rendering, dirty rectangles and recomposition.
#include <new>

#include "guib/widgets/guib_host_backend.h"
#include "guib/widgets/guib_master.h"
#include "platform/w_string.h"

namespace {

// Width is widened to 64 bits before the multiplication, so a large rectangle does not overflow:
// 70000 by 70000 gives 4900000000, which 32 bits cannot hold. Right and bottom must not lie before
// left and top, since a negative extent would turn into a huge unsigned one.
uint64_t iArea(const GUIB_Rect& r) { return uint64_t(uint32_t(r.right - r.left)) * uint32_t(r.bottom - r.top); }

// The smallest rectangle around both, including any gap between them, which is why iMergeDirty
// weighs its area before using it.
GUIB_Rect iBounds(const GUIB_Rect& a, const GUIB_Rect& b) {
  return GUIB_Rect{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                   a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

c_GUIB_Window* iWidget(uintptr_t param) { return reinterpret_cast<c_GUIB_Window*>(param); }

}  // namespace

// The key state reader starts as the host's own and stays so until SetKeyStateReader puts another
// in its place.
c_GUIB_MasterWindow::c_GUIB_MasterWindow(const GUIB_WindowParams* params)
    : c_GUIB_Window(params), m_TickStart(W_GetTicks()), m_KeyState(GUIB_iHostKeyState) {
  m_Flags |= GUIB_WF_ACTIVATABLE;
  m_PendingCloses = W_ListCreate(nullptr, 0);
}

c_GUIB_MasterWindow::~c_GUIB_MasterWindow() {
  W_ListDestroy(m_PendingCloses, 1, 0);
  m_PendingCloses = nullptr;
  iFreeDirty();
  iRemoveOutput();
  // The children go in the base destructor; what they send up then reaches the base receiver
  // only, so nothing is recorded here any more.
  m_Captured = m_Focused = m_Hovered = nullptr;
}

// ---- Output -------------------------------------------------------------------------------------

W_Result c_GUIB_MasterWindow::SetOutput(int mode, const GUIB_OutputParams* params) {
  // The old output goes first whatever follows, so a refused mode or a failed creation leaves the
  // master with no output, not with the previous one.
  iRemoveOutput();
  if (mode == GUIB_OUTPUT_NONE) return W_OK;
  if (mode != GUIB_OUTPUT_WINDOW) return W_ERR_BADCODE;

  const char* given = params ? params->className : nullptr;
  char generated[32];
  // The longest generated name is "Class_" plus eight hex digits and the terminator, 15 bytes, so
  // the 32 are ample.
  if (!given) W_Format(generated, sizeof generated, "Class_%x", W_GetTicks());
  const char* name = given ? given : generated;
  // The name is copied because the caller's string or the local buffer may be gone while the
  // window still exists; iRemoveOutput frees the copy.
  m_ClassName = new (std::nothrow) char[size_t(W_StrLen(name)) + 1];
  if (!m_ClassName) return GUIB_ERR_WINDOW;
  W_StrCopy(m_ClassName, name);

  const W_Result r = GUIB_iHostCreate(this, m_ClassName, params, m_Rect.right, m_Rect.bottom, m_ScaleWanted, &m_Window);
  // Undone by hand so that the state equals that of no output: no window, no name, and
  // m_OutputMode still at the value iRemoveOutput gave it.
  if (r != W_OK) {
    m_Window = nullptr;
    delete[] m_ClassName;
    m_ClassName = nullptr;
    return GUIB_ERR_WINDOW;
  }
  m_OutputMode = GUIB_OUTPUT_WINDOW;
  return W_OK;
}

// May be called with no output, as each pointer is checked or harmless when null and is cleared
// afterwards. The window is destroyed before the class name it was created with is freed.
void c_GUIB_MasterWindow::iRemoveOutput() {
  if (m_Window) GUIB_iHostDestroy(m_Window);
  m_Window = nullptr;
  delete[] m_ClassName;
  m_ClassName = nullptr;
  m_OutputMode = GUIB_OUTPUT_NONE;
}

int32_t c_GUIB_MasterWindow::GetOutputScale() const { return GUIB_iHostScale(m_Window); }

int32_t c_GUIB_MasterWindow::ScreenScale(int32_t width, int32_t height) { return GUIB_iHostScreenScale(width, height); }

void* c_GUIB_MasterWindow::GetWindowHandle() const { return m_Window ? GUIB_iHostHandle(m_Window) : nullptr; }

void c_GUIB_MasterWindow::ShowOutput(int show) {
  if (m_Window) GUIB_iHostShow(m_Window, show);
}

void c_GUIB_MasterWindow::iPresent(const GUIB_Rect& rect) {
  if (m_Window) GUIB_iHostPresent(m_Window, m_Surface, m_X, m_Y, rect);
}

// Turns client coordinates into the master's own by taking off its position: with m_X at 10, a
// client left of 15 becomes 5. It only presents the existing picture again and composes nothing.
void c_GUIB_MasterWindow::PaintWindow(const GUIB_Rect& clientRect) {
  iPresent(GUIB_Rect{clientRect.left - m_X, clientRect.top - m_Y, clientRect.right - m_X,
                     clientRect.bottom - m_Y});
}

// ---- What reaches the root ----------------------------------------------------------------------

int c_GUIB_MasterWindow::OnMessage(int code, uintptr_t param1, uintptr_t param2) {
  switch (code) {
    case GUIB_MSG_HOVER:
      // The old widget gets its leave before the new one gets its enter, so two widgets are not
      // hovered at once. A null param1 just ends the hover.
      if (m_Hovered) m_Hovered->MouseLeave();
      m_Hovered = iWidget(param1);
      if (m_Hovered) m_Hovered->MouseEnter();
      return 0;
    case GUIB_MSG_UNHOVER:
      // A widget can end only its own hover; a late message from one that has already been
      // replaced changes nothing. Capture release and focus loss below follow the same rule.
      if (m_Hovered == iWidget(param1)) {
        m_Hovered->MouseLeave();
        m_Hovered = nullptr;
      }
      return 0;
    case GUIB_MSG_CAPTURE:
      m_Captured = iWidget(param1);
      return 0;
    case GUIB_MSG_RELEASE:
      if (m_Captured == iWidget(param1)) {
        // Cleared before the MouseEvent below, which would otherwise send the move to the widget
        // that has just let go. Stepping the last x back gets that move past the test for an
        // unchanged position: with x at 50 the stored value becomes 49, the event comes in at 50,
        // and 50 is stored again.
        m_Captured = nullptr;
        // The widget under the mouse now takes the hover, without the mouse moving.
        --m_LastMouseX;
        MouseEvent(GUIB_ME_MOVE, m_LastMouseX + 1, m_LastMouseY, 0);
      }
      return 0;
    case GUIB_MSG_FOCUS:
      if (m_Focused) m_Focused->DropFocus();
      m_Focused = iWidget(param1);
      return 0;
    case GUIB_MSG_UNFOCUS:
      if (m_Focused == iWidget(param1)) m_Focused = nullptr;
      return 0;
    case GUIB_MSG_KEYSTATE:
      if (param1) *reinterpret_cast<uint32_t*>(param1) = GetModifierState();
      return 0;
    case GUIB_MSG_INVALIDATE: {
      // Works on a copy, because clipping to the master's area would otherwise change the sender's
      // rectangle. Without a surface, or wholly outside, there is nothing to collect.
      GUIB_Rect rect = *reinterpret_cast<const GUIB_Rect*>(param2);
      if (!m_Surface || !GUIB_IntersectRect(&rect, &m_Rect)) return 0;
      GUIB_Rect clip = rect;
      GUIB_ComposeRecord record{m_Surface, &rect, &clip};
      const GUIB_Rect origin{0, 0, 0, 0};
      BroadcastChildren(GUIB_MSG_COLLECT, reinterpret_cast<uintptr_t>(&record),
                        reinterpret_cast<uintptr_t>(&origin), GUIB_BM_SKIP_HIDDEN | GUIB_BM_REVERSE);
      return 0;
    }
    case GUIB_MSG_COMPOSE:
      return 0;
    case GUIB_MSG_CLOSE:
      // Only the id is queued, and iRunCloses acts on it at the start of the next Update. The
      // widget may be running its own code when it asks, so it must not be released here.
      if (m_PendingCloses) W_ListInsert(m_PendingCloses, param1, 0, W_LIST_HEAD);
      return 0;
    case GUIB_MSG_DIRTY_RECT:
      iAddDirty(*reinterpret_cast<const GUIB_Rect*>(param2));
      return 0;
    case GUIB_MSG_SHOW_HINT:
      // Remembered so that iHideHint broadcasts only when a hint may be showing; key presses call
      // it often.
      m_HostHintShown = 1;
      return BroadcastChildren(GUIB_MSG_SHOW_HINT, param1, param2, GUIB_BM_SKIP_HIDDEN);
    case GUIB_MSG_HIDE_HINT:
      iHideHint();
      return 0;
    case GUIB_MSG_CUE:
      return BroadcastChildren(GUIB_MSG_CUE, param1, param2, GUIB_BM_SKIP_DISABLED);
    case GUIB_MSG_GET_ROOT:
      if (param1) *reinterpret_cast<c_GUIB_Window**>(param1) = this;
      return 0;
    default:
      return c_GUIB_Window::OnMessage(code, param1, param2);
  }
}

void c_GUIB_MasterWindow::iHideHint() {
  if (!m_HostHintShown) return;
  BroadcastChildren(GUIB_MSG_HIDE_HINT, 0, 0, GUIB_BM_SKIP_HIDDEN);
  m_HostHintShown = 0;
}

// ---- The frame ----------------------------------------------------------------------------------

int c_GUIB_MasterWindow::Update() {
  if (m_Closed) return 0;
  iRunCloses();
  const uint32_t now = W_GetTicks();
  uintptr_t tick = 0;
  m_Environment->GetProperty(GUIB_EP_TICK, &tick);
  if (uint32_t(m_TickStart + uint32_t(tick)) < now) Broadcast(GUIB_MSG_TICK, now, 0, GUIB_BM_ALL);
  // A hidden widget is drawn once it shows, as it stays dirty until then.
  Broadcast(GUIB_MSG_UPDATE, now, 0, GUIB_BM_SKIP_HIDDEN);
  iUpdateFocusFrame();
  iRecompose();
  if (m_Window) GUIB_iHostPump(m_Window);
  return 1;
}

void c_GUIB_MasterWindow::iRunCloses() {
  uintptr_t* ids = nullptr;
  uint32_t count = 0;
  // If the keys cannot be fetched the list is left as it is, and the closes are tried again on the
  // next frame.
  if (!m_PendingCloses || m_PendingCloses->count == 0 || W_ListKeys(m_PendingCloses, &ids, &count) != W_OK)
    return;
  // Walks a snapshot of the ids, so a release that queues further closes does not disturb the
  // loop; a new id waits for the next frame. An id whose widget no longer exists is simply dropped
  // from the list.
  for (uint32_t i = 0; i < count; ++i) {
    if (c_GUIB_Window* widget = m_Environment->FindById(uint32_t(ids[i]))) {
      // The owner's reference goes only while there is an owner: a widget closed twice, or
      // kept by someone after its first close, is not released past its holders.
      if (widget->GetParent()) widget->ReleaseFromParent();
      widget->Release();
    }
    W_ListRemove(m_PendingCloses, ids[i], 0);
  }
  W_ListFreeKeys(ids);
}

// ---- Dirty rectangles ---------------------------------------------------------------------------

void c_GUIB_MasterWindow::iAddDirty(const GUIB_Rect& rect) {
  DirtyNode** tail = &m_DirtyRects;
  for (DirtyNode* node = m_DirtyRects; node; node = node->next) {
    if (GUIB_PointInRect(&node->rect, rect.left, rect.top) &&
        GUIB_PointInRect(&node->rect, rect.right - 1, rect.bottom - 1))
      return;
    tail = &node->next;
  }
  *tail = new (std::nothrow) DirtyNode{rect, nullptr};
}

// Joins two rectangles when their union costs no more pixels than both apart. {0,0,10,10} and
// {10,0,20,10} join, 200 against 200; with the second at {20,0,30,10} the union is 300 and they
// stay apart. A grown rectangle may now suit one already passed, so passes repeat until one merges
// nothing; each merge removes a node, so this ends.
void c_GUIB_MasterWindow::iMergeDirty() {
  bool merged = true;
  while (merged) {
    merged = false;
    for (DirtyNode** aLink = &m_DirtyRects; *aLink; aLink = &(*aLink)->next) {
      for (DirtyNode* b = (*aLink)->next; b; b = b->next) {
        // Read again on each turn, because a merge deletes the old A and puts its follower in this
        // link.
        DirtyNode* a = *aLink;
        const GUIB_Rect u = iBounds(a->rect, b->rect);
        if (iArea(u) > iArea(a->rect) + iArea(b->rect)) continue;
        // B grows to the union and A goes; A's follower goes on against what lies after B.
        b->rect = u;
        *aLink = a->next;
        delete a;
        merged = true;
      }
    }
  }
}

void c_GUIB_MasterWindow::iRecompose() {
  if (!m_DirtyRects) return;
  iMergeDirty();
  const GUIB_Rect origin = m_Rect;
  for (DirtyNode* node = m_DirtyRects; node; node = node->next) {
    const GUIB_Rect dirty = node->rect;
    GUIB_Rect clip = dirty;
    GUIB_ComposeRecord record{m_Surface, &dirty, &clip};
    BroadcastChildren(GUIB_MSG_COMPOSE, reinterpret_cast<uintptr_t>(&record),
                      reinterpret_cast<uintptr_t>(&origin), GUIB_BM_SKIP_HIDDEN | GUIB_BM_REVERSE);
    // Drawn after the widgets, which would otherwise paint over it, and before the rectangle is
    // presented.
    iDrawFocusFrame(dirty);
    iPresent(dirty);
  }
  iFreeDirty();
}

void c_GUIB_MasterWindow::iFreeDirty() {
  // Leaves the list empty, so it can be filled or freed again.
  while (DirtyNode* node = m_DirtyRects) {
    m_DirtyRects = node->next;
    delete node;
  }
}
