// GUI library: the widget. Every control is a c_GUIB_Window: a rectangle with its own surface, a
// place in a tree (the parent owns one reference to each child), state flags, colour and font
// tables, an optional caption and hint, and user handlers. Messages travel up the parent chain
// (SendUp) and down subtrees (Broadcast); mouse events find their widget with DispatchMouse; the
// root of the tree (the desktop host) keeps the hovered, captured and focused widget and
// recomposes what became dirty.
#pragma once

#include <cstdint>

#include "guib/graphics/guib_bitmap.h"
#include "guib/graphics/guib_object.h"
#include "guib/widgets/guib_environment.h"
#include "guib/widgets/guib_messages.h"
#include "platform/w_base.h"
#include "platform/w_list.h"

// ---- Window flags -----------------------------------------------------------------------------
inline constexpr uint32_t GUIB_WF_USER_1 = 0x0001;          // free for the classes
inline constexpr uint32_t GUIB_WF_CAPTURED = 0x0002;
inline constexpr uint32_t GUIB_WF_FOCUSED = 0x0004;
inline constexpr uint32_t GUIB_WF_ACTIVE = 0x0008;
inline constexpr uint32_t GUIB_WF_DIRTY = 0x0010;
inline constexpr uint32_t GUIB_WF_VISIBLE = 0x0020;
inline constexpr uint32_t GUIB_WF_DISABLED = 0x0040;
inline constexpr uint32_t GUIB_WF_FOCUSABLE = 0x0080;
inline constexpr uint32_t GUIB_WF_ACTIVATABLE = 0x0100;
inline constexpr uint32_t GUIB_WF_MODAL = 0x0200;
inline constexpr uint32_t GUIB_WF_HOVER = 0x0400;
inline constexpr uint32_t GUIB_WF_NOSURFACE = 0x0800;
inline constexpr uint32_t GUIB_WF_USER_2 = 0x1000;          // free for the classes
inline constexpr uint32_t GUIB_WF_SELF_DISABLED = 0x2000;
// The bits SetFlags and ClearFlags may change; the others are state kept by the operations.
inline constexpr uint32_t GUIB_WF_SETTABLE = 0x31E1;

// look bit 31: the classes draw a one-pixel frame in background colour 3.
inline constexpr uint32_t GUIB_LOOK_FRAME = 0x80000000;
// textFormat value that draws the caption with OutTextRect (wrapped, with ellipsis).
inline constexpr uint32_t GUIB_TF_WRAP = 0x80000000;

// Sizes of the tables.
inline constexpr int GUIB_COLOURS = 9;
inline constexpr int GUIB_OBJECTS = 9;
inline constexpr int GUIB_CUES = 5;

// Roles of the colour table indices in the classes.
inline constexpr int GUIB_COL_NORMAL = 0;
inline constexpr int GUIB_COL_SURFACE = 1;
inline constexpr int GUIB_COL_FIELD = 2;
inline constexpr int GUIB_COL_FRAME = 3;
inline constexpr int GUIB_COL_HOVER = 4;
inline constexpr int GUIB_COL_CLASS = 5;
inline constexpr int GUIB_COL_DISABLED = 6;
inline constexpr int GUIB_COL_PRESSED = 7;
inline constexpr int GUIB_COL_MARK = 8;

class c_GUIB_Window;

// A user handler: non-zero consumes the notification (or refuses a close).
using GUIB_Handler = int (*)(c_GUIB_Window* widget, void* data, int code, uintptr_t param1,
                             uintptr_t param2);

// The creation record of every widget. Callers zero it and fill what they need.
struct GUIB_WindowParams {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  uint32_t id;                       // 0: an automatic ID
  uint32_t flags;                    // GUIB_WF_VISIBLE and GUIB_WF_FOCUSABLE are always added
  c_GUIB_Window* parent;             // null only for the root
  c_GUIB_Environment* environment;   // required
  GUIB_Handler handler;              // optional, attached at construction
  void* handlerData;
};

// The creation record of a widget at (x, y) of width x height below parent (null for a root) in
// env, everything else zero for the caller to fill.
inline GUIB_WindowParams GUIB_MakeParams(c_GUIB_Window* parent, c_GUIB_Environment* env, int32_t x, int32_t y,
                                         int32_t width, int32_t height, uint32_t flags = 0) {
  GUIB_WindowParams params{};
  params.x = x;
  params.y = y;
  params.width = width;
  params.height = height;
  params.flags = flags;
  params.parent = parent;
  params.environment = env;
  return params;
}

// A reference-counted wide string, shared by the widgets that show the same hint.
class c_GUIB_String {
 public:
  c_GUIB_String() = default;
  explicit c_GUIB_String(const W_WChar* text);
  explicit c_GUIB_String(const char* text);  // widened byte by byte
  c_GUIB_String(const c_GUIB_String&) = delete;
  // A copy of the other's text; assigning to itself does nothing.
  c_GUIB_String& operator=(const c_GUIB_String& other);

  int32_t GetLength() const;
  // Null when empty or when the copy could not be allocated.
  const W_WChar* GetText() const { return m_Text; }
  int32_t AddRef() { return ++m_RefCount; }
  int32_t Release();

 private:
  ~c_GUIB_String();
  void iAssign(const W_WChar* text);

  W_WChar* m_Text = nullptr;
  int32_t m_RefCount = 1;
};

class c_GUIB_Window {
 public:
  explicit c_GUIB_Window(const GUIB_WindowParams* params);
  c_GUIB_Window(const c_GUIB_Window&) = delete;
  c_GUIB_Window& operator=(const c_GUIB_Window&) = delete;

  // ---- Virtual slots, in their order ----------------------------------------------------------
  // Runs when the last reference goes (Release): the widget leaves the tree, releasing its
  // children, objects, surface, caption, hint and handlers.
  virtual ~c_GUIB_Window();
  virtual void SetHintW(const W_WChar* text);
  virtual void SetHintA(const char* text);
  // Stores the hint with a new reference; null clears it.
  virtual void SetHint(c_GUIB_String* hint);
  virtual void SetPosition(int32_t x, int32_t y);
  // A new surface of the new size (contents transparent) and MarkDirty.
  virtual void SetSize(int32_t width, int32_t height);
  // Asks the handlers (non-zero refuses and is returned), then queues the close at the root,
  // which destroys the widget on its next frame.
  virtual int Close();
  // point: local coordinates, null for GUIB_ME_ENTER and GUIB_ME_LEAVE.
  virtual void OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip);
  // Draws the widget into its surface; the classes end with Invalidate(&rect).
  virtual void Render();
  // The base handles GUIB_MSG_COMPOSE, GUIB_MSG_COLLECT, GUIB_MSG_TICK, GUIB_MSG_SHOW_HINT and
  // GUIB_MSG_HIDE_HINT; classes pass on what they do not handle.
  virtual int OnMessage(int code, uintptr_t param1, uintptr_t param2);
  virtual int HitTest(int32_t x, int32_t y);

  // ---- References -----------------------------------------------------------------------------
  int32_t AddRef() { return ++m_RefCount; }
  // Destroys the widget at 0 and returns 0.
  int32_t Release();
  // The owner's reference given up: the widget leaves its parent (ending the hover, capture,
  // focus and activation held in its subtree) and is released. Without a parent, only released.
  int32_t ReleaseFromParent();
  int32_t GetRefCount() const { return m_RefCount; }

  // ---- Flags and state ------------------------------------------------------------------------
  // Only the bits of GUIB_WF_SETTABLE change. Both return the old flags.
  uint32_t SetFlags(uint32_t bits);
  uint32_t ClearFlags(uint32_t bits);
  uint32_t GetFlags() const { return m_Flags; }
  void Show(int visible);
  void Enable(int enable);
  void MarkDirty() { m_Flags |= GUIB_WF_DIRTY; }

  // ---- Captions, tables and plain setters -----------------------------------------------------
  void SetText(const char* text);
  void SetText(const W_WChar* text);
  const W_WChar* GetText() const { return m_Text; }
  void SetLook(uint32_t look);
  uint32_t GetLook() const { return m_Look; }
  void SetTextFormat(uint32_t format);
  uint32_t GetTextFormat() const { return m_TextFormat; }
  W_Result SetBgColour(uint32_t index, GUIB_Colour colour);
  W_Result SetTextColour(uint32_t index, GUIB_Colour colour);
  W_Result GetBgColour(uint32_t index, GUIB_Colour* out) const;
  W_Result GetTextColour(uint32_t index, GUIB_Colour* out) const;
  // Stores any shared object with a reference; no MarkDirty.
  W_Result SetFont(c_GUIB_BasicObject* object, uint32_t index);
  // The object with a new reference; W_ERR_EMPTY with null for an empty slot.
  W_Result GetFont(uint32_t index, c_GUIB_BasicObject** out) const;
  // Stores the pointer without a reference.
  W_Result SetCue(uint32_t index, void* cue);
  void* GetCue(uint32_t index) const { return index < GUIB_CUES ? m_Cue[index] : nullptr; }
  void SendCue(void* cue);
  c_GUIB_String* GetHint() const { return m_Hint; }

  void GetSize(int32_t* width, int32_t* height) const;
  void GetPosition(int32_t* x, int32_t* y) const;
  const GUIB_Rect& GetRect() const { return m_Rect; }
  uint32_t GetId() const { return m_Id; }
  c_GUIB_Environment* GetEnvironment() const { return m_Environment; }
  c_GUIB_Bitmap* GetSurface() const { return m_Surface; }
  // Without a reference, for walks that hold the tree still.
  c_GUIB_Window* GetParent() const { return m_Parent; }
  // With a new reference, or null.
  c_GUIB_Window* GetParentRef() const;
  // Null for the root itself; otherwise the root with a new reference.
  c_GUIB_Window* GetRoot();
  c_GUIB_Window* GetActiveChild() const { return m_ActiveChild; }
  W_List* GetChildren() const { return m_Children; }

  // ---- Handlers -------------------------------------------------------------------------------
  // The newest handler runs first.
  W_Result AddHandler(GUIB_Handler fn, void* data);
  W_Result RemoveHandler(GUIB_Handler fn);
  // Runs the handlers until one answers non-zero (GUIB_MSG_SHOW_HINT goes to all); that answer.
  int CallHandlers(int code, uintptr_t param1, uintptr_t param2);

  // ---- Messages -------------------------------------------------------------------------------
  int SendUp(int code, uintptr_t param1, uintptr_t param2);
  int SendToParent(int code, uintptr_t param1, uintptr_t param2);
  int Broadcast(int code, uintptr_t param1, uintptr_t param2, uint32_t mode);
  int BroadcastChildren(int code, uintptr_t param1, uintptr_t param2, uint32_t mode);
  // point and clip in the parent's coordinates; 1 when a widget took the event.
  int DispatchMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip);
  // r in local coordinates: the area is recomposed at the next frame.
  void Invalidate(const GUIB_Rect* r);

  // ---- Hover, capture, focus, activation, stacking --------------------------------------------
  void MouseEnter();
  void MouseLeave();
  void CaptureMouse();
  void ReleaseMouse();
  void TakeFocus();
  void DropFocus();
  // The focus as the keyboard gives it: also to a tab stop that the mouse does not focus (a
  // button). Nothing for a widget that is neither focusable nor a tab stop.
  void FocusByKey();

  // ---- Keyboard traversal ---------------------------------------------------------------------
  // Tab and Shift+Tab visit the tab stops in their group's turn (groups in rising order; a
  // widget without a group of its own is in its nearest ancestor's), in reading order within a
  // group. The classes that are worked by keys make themselves tab stops; their inner parts
  // (arrows, inner scroll bars) are not.
  void SetTabStop(bool stop) { m_TabStop = stop; }
  bool IsTabStop() const { return m_TabStop; }
  void SetTabGroup(int32_t group) { m_TabGroup = group; }
  int32_t GetTabGroup() const { return m_TabGroup; }
  // Where the focus frame is drawn, in local coordinates: its outline lies on the rectangle's
  // edge pixels. The base gives the area one pixel inside the widget's edge, moved out by the
  // focus outset (a caption drawn without a face, edge to edge, is framed around instead).
  virtual void GetFocusRect(GUIB_Rect* out) const;
  void SetFocusOutset(int32_t pixels) { m_FocusOutset = pixels; }
  void Activate();
  void Deactivate();
  void BringToFront();

 protected:
  // The visible part of the widget within the record's clip and dirty rectangle (narrowing the
  // clip), and for GUIB_MSG_COMPOSE the blend of its surface onto the target. 1 when not empty.
  int iComposePart(int code, GUIB_ComposeRecord* record, const GUIB_Rect* rootRect,
                   GUIB_Rect* visible);
  // Drops the surface for classes that draw nothing of their own (sets GUIB_WF_NOSURFACE).
  void iDropSurface();

  int32_t m_X = 0;
  int32_t m_Y = 0;
  GUIB_Rect m_Rect{};
  c_GUIB_Bitmap* m_Surface = nullptr;
  c_GUIB_Environment* m_Environment = nullptr;
  c_GUIB_Window* m_Parent = nullptr;
  uint32_t m_Flags = 0;
  uint32_t m_Look = 0;
  uint32_t m_TextFormat = 0;
  W_List* m_Children = nullptr;
  void* m_Cue[GUIB_CUES] = {};
  GUIB_Colour m_BgColour[GUIB_COLOURS] = {};
  GUIB_Colour m_TextColour[GUIB_COLOURS] = {};
  c_GUIB_BasicObject* m_Objects[GUIB_OBJECTS] = {};
  W_WChar* m_Text = nullptr;
  c_GUIB_String* m_Hint = nullptr;
  int32_t m_RefCount = 1;
  uint32_t m_HoverStart = 0;
  int32_t m_HintShown = 0;
  int32_t m_CuesEnabled = 1;
  int32_t m_LastMouse[2] = {};
  uint32_t m_Id = 0;
  c_GUIB_Window* m_ActiveChild = nullptr;
  W_List* m_Handlers = nullptr;

 private:
  // Set while the widget leaves its tree: mouse dispatch and composition pass it by.
  bool m_Leaving = false;
  bool m_TabStop = false;
  int32_t m_TabGroup = 0;
  int32_t m_FocusOutset = 0;

  // Takes the subtree out of the root's hover, capture, focus and activation records while the
  // parent links still reach the root, then unlinks the widget from its parent. A widget that
  // someone else still holds lives on without a parent.
  void iLeaveTree();
  // Ends hover, capture, focus and activation in the subtree.
  void iForgetState();
  uint32_t iChangeFlags(uint32_t bits, bool set);
  void iEnableTree(int enable);
  // A widget of the subtree that holds the capture gives it up: it is hidden or disabled now and
  // would swallow every later mouse event.
  void iDropCapture();
  void iFocus();
  int iBroadcastCompose(int code, GUIB_ComposeRecord* record, const GUIB_Rect* origin,
                        uint32_t mode);
};
