// c_GUIB_Window: construction and destruction, references and ownership, flags, the plain
// setters and getters, and the user handlers.
#include <new>

#include "guib/widgets/child_snapshot.h"
#include "guib/widgets/guib_window.h"
#include "platform/w_string.h"

namespace {

// Sets a widget up from its parameters and the environment's defaults, keeps the state set on it
// afterwards, and takes it apart when the last reference goes. Look setters compare first and mark
// the widget dirty only on a change, while moves and visibility changes invalidate the subtree
// through Broadcast. A widget leaves its tree in a fixed order: hover, capture, focus and screen
// area are given up while the parent link still stands, because those notices travel through it.
// Loops over children run on snapshots, since the calls they make can change the child list.
struct HandlerRecord {
  GUIB_Handler fn;
  void* data;
};

// The free callback of the handler list: a record from AddHandler belongs to the list once it is
// inserted.
int iFreeHandler(uintptr_t, uintptr_t data) {
  delete reinterpret_cast<HandlerRecord*>(data);
  return 0;
}

// Colour table defaults: the environment property of each index, or none (not copied).
constexpr int kNone = -1;
// The position is the colour index. Entry 5 is kNone, so the constructor's copy loop leaves
// m_BgColour[5] alone.
constexpr int kBgProperty[GUIB_COLOURS] = {
    GUIB_EP_BG_NORMAL, GUIB_EP_BG_SURFACE, GUIB_EP_BG_FIELD,    GUIB_EP_BG_FRAME, GUIB_EP_BG_HOVER,
    kNone,             GUIB_EP_BG_DISABLED, GUIB_EP_BG_PRESSED, GUIB_EP_BG_MARK};
// Here indices 3 and 5 have no property, so index 3 gets a background default but no text default.
constexpr int kTextProperty[GUIB_COLOURS] = {
    GUIB_EP_TEXT_NORMAL, GUIB_EP_TEXT_SURFACE, GUIB_EP_TEXT_FIELD,   kNone,          GUIB_EP_TEXT_HOVER,
    kNone,               GUIB_EP_TEXT_DISABLED, GUIB_EP_TEXT_PRESSED, GUIB_EP_TEXT_MARK};
constexpr uint32_t kCueProperty[GUIB_CUES] = {GUIB_EP_CUE_0, GUIB_EP_CUE_1, GUIB_EP_CUE_2, GUIB_EP_CUE_3,
                                              GUIB_EP_CUE_4};
// The object slots that start with the default font; slot 0 is the caption font.
constexpr int kFontSlots[] = {0, 4, 7};

// The result code is dropped: a look-up that writes nothing gives 0, which means a null cue or a
// zero colour. Fonts don't go through here, because their caller must know whether a reference was
// handed over.
uintptr_t iProperty(const c_GUIB_Environment* env, uint32_t index) {
  uintptr_t value = 0;
  env->GetProperty(index, &value);
  return value;
}

// A new surface, transparent until the widget draws: nothing undefined ever reaches the screen.
c_GUIB_Bitmap* iNewSurface(int32_t width, int32_t height) {
  auto* surface = new c_GUIB_Bitmap(width, height);
  // Without pixel memory the surface is returned unfilled. The size is read back from the surface,
  // so the fill matches what it really holds.
  if (uint32_t* pixels = surface->GetPixels())
    W_Fill(pixels, 4, size_t(surface->GetWidth()) * size_t(surface->GetHeight()), 0);
  return surface;
}

// A wide copy of a non-empty text (widened byte by byte from narrow), or null.
W_WChar* iCopyCaption(const W_WChar* wide, const char* narrow) {
  // The wide text wins if both are given. No text and an empty text both give length 0 and so a
  // null caption.
  const size_t length = wide ? size_t(W_WStrLen(wide)) : narrow ? size_t(W_StrLen(narrow)) : 0;
  if (length == 0) return nullptr;
  auto* copy = new (std::nothrow) W_WChar[length + 1];
  if (!copy) return nullptr;
  if (wide) W_WStrCopy(copy, wide);
  else W_StrToWStr(copy, narrow);
  return copy;
}

}  // namespace

// ---- Construction and destruction ---------------------------------------------------------------

c_GUIB_Window::c_GUIB_Window(const GUIB_WindowParams* params)
    : m_X(params->x),
      m_Y(params->y),
      m_Rect{0, 0, params->width, params->height},
      m_Environment(params->environment),
      m_Parent(params->parent),
      m_Flags(params->flags | GUIB_WF_VISIBLE | GUIB_WF_FOCUSABLE) {
  // A widget without a surface is not rendered on GUIB_MSG_UPDATE; its area is invalidated
  // instead.
  if (!(m_Flags & GUIB_WF_NOSURFACE)) m_Surface = iNewSurface(params->width, params->height);
  m_Children = W_ListCreate(nullptr, 0);
  m_Handlers = W_ListCreate(iFreeHandler, 0);

  // An ID of 0 asks the environment for a fresh one.
  m_Id = params->id ? params->id : m_Environment->NewId();
  // A widget whose ID is taken stays out of the registry: FindById finds the first one.
  m_Environment->RegisterWindow(this, m_Id);
  // The head is the front: a new widget is asked first for mouse events and composed last, above
  // its siblings. No reference is added here; the one given up in ReleaseFromParent is the
  // parent's.
  if (m_Parent) W_ListInsert(m_Parent->m_Children, reinterpret_cast<uintptr_t>(this), 0, W_LIST_HEAD);

  m_Look = uint32_t(iProperty(m_Environment, GUIB_EP_LOOK));
  m_TextFormat = uint32_t(iProperty(m_Environment, GUIB_EP_TEXT_FORMAT));
  for (int i = 0; i < GUIB_CUES; ++i)
    m_Cue[i] = reinterpret_cast<void*>(iProperty(m_Environment, kCueProperty[i]));
  for (int i = 0; i < GUIB_COLOURS; ++i) {
    if (kBgProperty[i] != kNone) m_BgColour[i] = GUIB_Colour(iProperty(m_Environment, kBgProperty[i]));
    if (kTextProperty[i] != kNone) m_TextColour[i] = GUIB_Colour(iProperty(m_Environment, kTextProperty[i]));
  }
  // Only a successful look-up is stored, and without AddRef, since GetProperty already gave the
  // reference that the destructor releases.
  for (int slot : kFontSlots) {
    uintptr_t font = 0;
    if (m_Environment->GetProperty(GUIB_EP_FONT_DEFAULT, &font) == W_OK)
      m_Objects[slot] = reinterpret_cast<c_GUIB_Font*>(font);  // the reference of GetProperty
  }
  if (params->handler) AddHandler(params->handler, params->handlerData);
  // A modal widget takes the pointer at once: the widget behind it that was hovered is drawn
  // plain from the box's first frame on, whether or not the pointer moves before that frame.
  if ((m_Flags & GUIB_WF_MODAL) && m_Parent) SendToParent(GUIB_MSG_HOVER, 0, 0);
}

c_GUIB_Window::~c_GUIB_Window() {
  // Normally the parent's reference was the last one and the widget is still in the tree.
  if (m_Parent) iLeaveTree();
  // iLeaveTree cleared the flag on its way out. It is set again so that mouse events and composing
  // pass this widget by while it is taken apart.
  m_Leaving = true;

  // Children that someone else still holds leave as orphans; the others go with us.
  {
    // Each ReleaseFromParent removes the child from m_Children, so the loop needs a copy of the
    // list.
    c_GUIB_iChildSnapshot children(m_Children, false);
    for (size_t i = 0; i < children.Count(); ++i) children[i]->ReleaseFromParent();
  }
  for (c_GUIB_BasicObject*& object : m_Objects) {
    if (object) object->Release();
    object = nullptr;
  }
  // The pointer goes along with the ID because the entry under that ID can belong to another
  // widget that registered first.
  m_Environment->UnregisterWindow(this, m_Id);
  if (m_Surface) m_Surface->Release();
  delete[] m_Text;
  if (m_Hint) m_Hint->Release();
  // The handler list goes after the children: while they leave, their messages can still end in
  // this widget's CallHandlers, which reads it.
  W_ListDestroy(m_Handlers, 1, 0);
  W_ListDestroy(m_Children, 1, 0);
}

int32_t c_GUIB_Window::Release() {
  // The count is kept in a local because the object may be gone by the return. A result of 0 tells
  // the caller that it is.
  const int32_t left = --m_RefCount;
  if (left == 0) {
    // Handlers and walks during the destruction take and give back references of their own:
    // starting from 1 they never reach 0 a second time.
    m_RefCount = 1;
    delete this;
  }
  return left;
}

int32_t c_GUIB_Window::ReleaseFromParent() {
  // Leaving comes before the release, so the destructor finds m_Parent null and does not leave a
  // second time. A widget still held elsewhere lives on without a parent.
  if (m_Parent) iLeaveTree();
  return Release();
}

// Needs a non-null m_Parent. m_Leaving is set for the duration so that no mouse event or compose
// pass enters the widget while its notices run.
void c_GUIB_Window::iLeaveTree() {
  m_Leaving = true;
  // Must come before the unlinking: with m_Parent null, SendToParent drops every notice and the
  // ancestors would keep pointers to this widget.
  iForgetState();
  Invalidate(&m_Rect);
  W_ListRemove(m_Parent->m_Children, reinterpret_cast<uintptr_t>(this), 0);
  m_Parent = nullptr;
  // Cleared again for a widget that survives as an orphan; otherwise DispatchMouse would refuse it
  // for good.
  m_Leaving = false;
}

void c_GUIB_Window::iForgetState() {
  {
    // Children go first, while the chain above them is whole and their notices can still climb
    // through this widget.
    c_GUIB_iChildSnapshot children(m_Children, false);
    for (size_t i = 0; i < children.Count(); ++i) children[i]->iForgetState();
  }
  if (m_Flags & GUIB_WF_ACTIVATABLE) SendToParent(GUIB_MSG_FORGET, reinterpret_cast<uintptr_t>(this), 0);
  m_ActiveChild = nullptr;
  ReleaseMouse();
  DropFocus();
  // The hover flag is not cleared here, unlike capture and focus; MouseLeave is what clears it.
  if (m_Flags & GUIB_WF_HOVER) SendToParent(GUIB_MSG_UNHOVER, reinterpret_cast<uintptr_t>(this), 0);
}

void c_GUIB_Window::iDropSurface() {
  if (m_Surface) m_Surface->Release();
  m_Surface = nullptr;
  // With the flag set and no surface, SetSize will not create a new one.
  m_Flags |= GUIB_WF_NOSURFACE;
}

// ---- Flags --------------------------------------------------------------------------------------

uint32_t c_GUIB_Window::SetFlags(uint32_t bits) { return iChangeFlags(bits, true); }
uint32_t c_GUIB_Window::ClearFlags(uint32_t bits) { return iChangeFlags(bits, false); }

// Returns the flags as they were before the call, whether or not anything changed. Bits outside
// GUIB_WF_SETTABLE are ignored.
uint32_t c_GUIB_Window::iChangeFlags(uint32_t bits, bool set) {
  const uint32_t b = bits & GUIB_WF_SETTABLE;
  const uint32_t old = m_Flags;
  if (b == 0) return old;
  m_Flags = set ? (old | b) : (old & ~b);
  // GUIB_WF_SELF_DISABLED alone is bookkeeping for iEnableTree and changes nothing on screen, so
  // it causes no redraw.
  if (m_Flags == old || b == GUIB_WF_SELF_DISABLED) return old;
  MarkDirty();
  if (bits & GUIB_WF_VISIBLE) {
    Broadcast(GUIB_MSG_INVALIDATE_TREE, 0, 0, GUIB_BM_REVERSE | GUIB_BM_ALL);
    // Neither broadcast skips hidden widgets, so both also run through a subtree that has just
    // been hidden.
    Broadcast(GUIB_MSG_SHOWN_CHANGED, set ? 1 : 0, 0, GUIB_BM_ALL);
  }
  // A hidden or disabled widget is refused by DispatchMouse, so a capture it kept would block the
  // mouse without ever being served.
  const bool hidden = !set && (b & GUIB_WF_VISIBLE), disabled = set && (b & GUIB_WF_DISABLED);
  if (hidden || disabled) iDropCapture();
  return old;
}

// Unlike a plain ReleaseMouse, this tells the widget with GUIB_MSG_CAPTURE_LOST that it did not
// let go by itself. The hold keeps it alive if that message releases it.
void c_GUIB_Window::iDropCapture() {
  c_GUIB_iHold hold(this);
  {
    c_GUIB_iChildSnapshot children(m_Children, false);
    for (size_t i = 0; i < children.Count(); ++i) children[i]->iDropCapture();
  }
  if (!(m_Flags & GUIB_WF_CAPTURED)) return;
  ReleaseMouse();
  OnMessage(GUIB_MSG_CAPTURE_LOST, 0, 0);
}

void c_GUIB_Window::Show(int visible) {
  if (visible) SetFlags(GUIB_WF_VISIBLE);
  else ClearFlags(GUIB_WF_VISIBLE);
}

void c_GUIB_Window::Enable(int enable) {
  const bool disabled = m_Flags & GUIB_WF_DISABLED;
  // A repeated call must not reach iEnableTree: a second Enable(0) would find all the children
  // disabled and mark them as disabled on their own account.
  if (enable ? !disabled : disabled) return;
  iEnableTree(enable);
}

// Disabling remembers which children were disabled before. With A enabled and B disabled,
// Enable(0) marks only B with GUIB_WF_SELF_DISABLED; the later Enable(1) then enables A and leaves
// B as it was.
void c_GUIB_Window::iEnableTree(int enable) {
  if (enable) ClearFlags(GUIB_WF_DISABLED);
  else SetFlags(GUIB_WF_DISABLED);
  c_GUIB_iChildSnapshot children(m_Children, false);
  for (size_t i = 0; i < children.Count(); ++i) {
    c_GUIB_Window* child = children[i];
    if (enable) {
      if (!(child->m_Flags & GUIB_WF_SELF_DISABLED)) child->Enable(1);
    } else if (child->m_Flags & GUIB_WF_DISABLED) {
      child->SetFlags(GUIB_WF_SELF_DISABLED);
    } else {
      // Clears a mark left from an earlier round, if the child was enabled directly since then;
      // otherwise the next Enable(1) would pass it by.
      child->ClearFlags(GUIB_WF_SELF_DISABLED);
      child->Enable(0);
    }
  }
}

// ---- Captions, tables, plain setters ------------------------------------------------------------

void c_GUIB_Window::SetText(const char* text) {
  // Going from no caption to no caption needs no redraw. Any other call marks the widget dirty,
  // even with the same text.
  const bool had = m_Text != nullptr;
  delete[] m_Text;
  m_Text = iCopyCaption(nullptr, text);
  if (had || m_Text) MarkDirty();
}

void c_GUIB_Window::SetText(const W_WChar* text) {
  const bool had = m_Text != nullptr;
  delete[] m_Text;
  m_Text = iCopyCaption(text, nullptr);
  if (had || m_Text) MarkDirty();
}

void c_GUIB_Window::SetLook(uint32_t look) {
  if (look == m_Look) return;
  m_Look = look;
  MarkDirty();
}

void c_GUIB_Window::SetTextFormat(uint32_t format) {
  if (format == m_TextFormat) return;
  m_TextFormat = format;
  MarkDirty();
}

W_Result c_GUIB_Window::SetBgColour(uint32_t index, GUIB_Colour colour) {
  // An index past the table changes nothing. Setting the colour already stored is a success
  // without a redraw.
  if (index >= GUIB_COLOURS) return W_ERR_BADCODE;
  if (m_BgColour[index] != colour) {
    m_BgColour[index] = colour;
    MarkDirty();
  }
  return W_OK;
}

W_Result c_GUIB_Window::SetTextColour(uint32_t index, GUIB_Colour colour) {
  if (index >= GUIB_COLOURS) return W_ERR_BADCODE;
  if (m_TextColour[index] != colour) {
    m_TextColour[index] = colour;
    MarkDirty();
  }
  return W_OK;
}

W_Result c_GUIB_Window::GetBgColour(uint32_t index, GUIB_Colour* out) const {
  if (index >= GUIB_COLOURS) return W_ERR_BADCODE;
  // A null out turns the call into a mere range check.
  if (out) *out = m_BgColour[index];
  return W_OK;
}

W_Result c_GUIB_Window::GetTextColour(uint32_t index, GUIB_Colour* out) const {
  if (index >= GUIB_COLOURS) return W_ERR_BADCODE;
  if (out) *out = m_TextColour[index];
  return W_OK;
}

// The slot takes a reference of its own, and null empties it. The widget is not marked dirty here.
W_Result c_GUIB_Window::SetFont(c_GUIB_BasicObject* object, uint32_t index) {
  if (index >= GUIB_OBJECTS) return W_ERR_BADCODE;
  if (object) object->AddRef();  // first: the object may be the one stored
  if (m_Objects[index]) m_Objects[index]->Release();
  m_Objects[index] = object;
  return W_OK;
}

// On success the caller owns a reference to *out and must release it. An empty slot writes null
// and returns W_ERR_EMPTY; a bad index leaves *out untouched. With a null out the slot is only
// tested and no reference is taken.
W_Result c_GUIB_Window::GetFont(uint32_t index, c_GUIB_BasicObject** out) const {
  if (index >= GUIB_OBJECTS) return W_ERR_BADCODE;
  c_GUIB_BasicObject* object = m_Objects[index];
  if (out) *out = object;
  if (!object) return W_ERR_EMPTY;
  if (out) object->AddRef();
  return W_OK;
}

W_Result c_GUIB_Window::SetCue(uint32_t index, void* cue) {
  if (index >= GUIB_CUES) return W_ERR_BADCODE;
  // The cue is stored as a bare pointer, with no reference or copy.
  m_Cue[index] = cue;
  return W_OK;
}

void c_GUIB_Window::SendCue(void* cue) {
  // The cue climbs to the top of the tree, since SendUp forwards GUIB_MSG_CUE at each level.
  if (m_CuesEnabled && cue) SendToParent(GUIB_MSG_CUE, reinterpret_cast<uintptr_t>(cue), 0);
}

void c_GUIB_Window::GetSize(int32_t* width, int32_t* height) const {
  // m_Rect keeps its left and top at 0, so right and bottom are the size; the position is in m_X
  // and m_Y.
  if (width) *width = m_Rect.right;
  if (height) *height = m_Rect.bottom;
}

void c_GUIB_Window::GetPosition(int32_t* x, int32_t* y) const {
  if (x) *x = m_X;
  if (y) *y = m_Y;
}

c_GUIB_Window* c_GUIB_Window::GetParentRef() const {
  // The caller must release the result, which is null for a widget without a parent.
  if (m_Parent) m_Parent->AddRef();
  return m_Parent;
}

c_GUIB_Window* c_GUIB_Window::GetRoot() {
  // A widget without a parent gets null, not itself.
  if (!m_Parent) return nullptr;
  c_GUIB_Window* root = nullptr;
  SendToParent(GUIB_MSG_GET_ROOT, reinterpret_cast<uintptr_t>(&root), 0);
  // The answer is written through param1. If nobody writes it, as when the top widget is disabled
  // and SendUp stops there, the widget stands in for the root.
  if (!root) root = this;
  root->AddRef();
  return root;
}

// ---- Virtual slots with plain behaviour ---------------------------------------------------------

void c_GUIB_Window::SetHintW(const W_WChar* text) {
  // SetHint takes its own reference, so the one from new is given back below. A null text clears
  // the hint.
  c_GUIB_String* hint = text ? new c_GUIB_String(text) : nullptr;
  SetHint(hint);
  if (hint) hint->Release();
}

void c_GUIB_Window::SetHintA(const char* text) {
  c_GUIB_String* hint = text ? new c_GUIB_String(text) : nullptr;
  SetHint(hint);
  if (hint) hint->Release();
}

void c_GUIB_Window::SetHint(c_GUIB_String* hint) {
  // The new hint is referenced first, as it may be the one already stored.
  if (hint) hint->AddRef();
  if (m_Hint) m_Hint->Release();
  m_Hint = hint;
}

void c_GUIB_Window::SetPosition(int32_t x, int32_t y) {
  if (x == m_X && y == m_Y) return;
  // Invalidated before and after the move, so both places are recomposed. A widget 20 wide going
  // from x 10 to 30 reports 10 to 30 and then 30 to 50.
  Broadcast(GUIB_MSG_INVALIDATE_TREE, 0, 0, GUIB_BM_REVERSE | GUIB_BM_ALL);
  m_X = x;
  m_Y = y;
  Broadcast(GUIB_MSG_INVALIDATE_TREE, 0, 0, GUIB_BM_REVERSE | GUIB_BM_ALL);
}

void c_GUIB_Window::SetSize(int32_t width, int32_t height) {
  // Must run while m_Rect still has the old size: the strip given up by shrinking lies outside the
  // new area.
  if (width < m_Rect.right || height < m_Rect.bottom) Invalidate(&m_Rect);
  m_Rect.right = width;
  m_Rect.bottom = height;
  if (m_Surface) {
    m_Surface->Release();
    m_Surface = iNewSurface(width, height);
  }
  MarkDirty();
}

void c_GUIB_Window::OnMouse(int, const int32_t*, uint32_t, const GUIB_Rect*) {}

void c_GUIB_Window::Render() {}

int c_GUIB_Window::HitTest(int32_t x, int32_t y) { return GUIB_PointInRect(&m_Rect, x, y); }

void c_GUIB_Window::GetFocusRect(GUIB_Rect* out) const {
  // With an outset of 0 a widget of 100 by 20 gets {1, 1, 99, 19}; an outset of 3 makes the inset
  // -2 and gives {-2, -2, 102, 22}, outside the widget.
  const int32_t inset = 1 - m_FocusOutset;
  *out = GUIB_Rect{inset, inset, m_Rect.right - inset, m_Rect.bottom - inset};
}

// ---- Handlers -----------------------------------------------------------------------------------

W_Result c_GUIB_Window::AddHandler(GUIB_Handler fn, void* data) {
  auto* record = new (std::nothrow) HandlerRecord{fn, data};
  if (!record) return W_ERR_MEMORY;
  // The function is the key and the record the value. New handlers go to the head of the list, in
  // front of the older ones.
  const W_Result r = W_ListInsert(m_Handlers, reinterpret_cast<uintptr_t>(fn),
                                  reinterpret_cast<uintptr_t>(record), W_LIST_HEAD);
  // The list owns the record only after a successful insert.
  if (r != W_OK) delete record;
  return r;
}

W_Result c_GUIB_Window::RemoveHandler(GUIB_Handler fn) {
  // Matches by function alone; the data given to AddHandler plays no part.
  return W_ListRemove(m_Handlers, reinterpret_cast<uintptr_t>(fn), 0);
}

// Runs the handlers until one returns non-zero and passes that result on; 0 means that nobody took
// the message.
int c_GUIB_Window::CallHandlers(int code, uintptr_t param1, uintptr_t param2) {
  uintptr_t* keys = nullptr;
  uint32_t count = 0;
  if (!m_Handlers || m_Handlers->count == 0 || W_ListKeys(m_Handlers, &keys, &count) != W_OK) return 0;
  // A handler may close or release this widget: it lives until the chain is done.
  c_GUIB_iHold hold(this);
  int result = 0;
  for (uint32_t i = 0; i < count && result == 0; ++i) {
    uintptr_t data = 0;
    // The keys were copied before the first call, so a handler removed by an earlier one is no
    // longer found and is skipped, and one added meanwhile is not called.
    if (W_ListFind(m_Handlers, keys[i], &data) != W_OK) continue;
    const auto* record = reinterpret_cast<const HandlerRecord*>(data);
    result = record->fn(this, record->data, code, param1, param2);
    // A hint is shown to each handler in turn: no result ends the chain.
    if (code == GUIB_MSG_SHOW_HINT) result = 0;
    W_ListRelease(m_Handlers, keys[i]);
  }
  W_ListFreeKeys(keys);
  return result;
}

// ---- The environment's look-up with a reference ---------------------------------------------------

c_GUIB_Window* c_GUIB_Environment::FindById(uint32_t id) const {
  c_GUIB_Window* widget = FindRegistered(id);
  // FindRegistered gives a bare pointer; the caller must release the reference added here. An
  // unknown ID gives null.
  if (widget) widget->AddRef();
  return widget;
}
