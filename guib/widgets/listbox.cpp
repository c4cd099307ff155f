// c_GUIB_ListBox: items, selection and marks, the scroll bar, mouse and keyboard, drawing.
#include "guib/widgets/guib_listbox.h"

#include <algorithm>
#include <new>
#include <utility>

#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_scrollbar.h"
#include "guib/widgets/widget_draw.h"

namespace {

// Keeps a vector of text rows, draws them from m_Top downwards and lets mouse, wheel and keys move
// one selection, with marks per item outside GUIB_LS_SINGLE. The input methods work out a target
// item, adjust marks around m_Anchor, call Select and then notify the handlers. Select also
// scrolls the item into view. m_Top and the bar's value mirror each other: iUpdateBar pushes the
// list's position to the bar, iScrollHandler takes the bar's position back. Changes only call
// MarkDirty; the pixels follow in Render.
constexpr uint32_t kMarked = 0x1;
constexpr uint32_t kModeMask = 0xFFFF;

// Virtual keys of the navigation block.
constexpr uint32_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
constexpr uint32_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

}  // namespace

c_GUIB_ListBox::c_GUIB_ListBox(const GUIB_WindowParams* params) : c_GUIB_Window(params) {
  m_ElementSize = GUIB_iProperty(m_Environment, GUIB_EP_ELEMENT_SIZE);
  // Room for the usual lists up front; more grows the array.
  m_Items.reserve(64);
  // This runs before m_Bar exists, which is why SetItemFont tests the pointer.
  if (c_GUIB_Font* font = GUIB_iDefaultFont(m_Environment)) SetItemFont(font);
  const GUIB_WindowParams bar =
      GUIB_iChildParams(this, m_Rect.right - m_ElementSize, 0, m_ElementSize, m_Rect.bottom, iScrollHandler, this);
  m_Bar = new c_GUIB_ScrollBar(&bar);
  // The list takes the keys itself.
  m_Bar->SetTabStop(false);
  SetTabStop(true);
  const GUIB_ScrollInfo info{0, 0, 0, 0, 1.0f, 2};
  m_Bar->SetScrollInfo(&info);
  m_Bar->Show(0);
  MarkDirty();
}

// The bar is a child: the base destructor releases it.
c_GUIB_ListBox::~c_GUIB_ListBox() {
  // The list holds one reference to its font, the one SetItemFont took over.
  if (m_Font) m_Font->Release();
}

// ---- Items --------------------------------------------------------------------------------------

int32_t c_GUIB_ListBox::iAdd(std::vector<W_WChar> text) {
  // Running out of memory becomes -1, and the items already in the list stay as they were.
  try {
    Item item;
    item.text = std::move(text);
    item.height = m_ElementSize - 1;
    GUIB_Colour field = 0;
    GetBgColour(GUIB_COL_FIELD, &field);
    item.colour = field;
    m_Items.push_back(std::move(item));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // With room for six rows, the seventh item brings up the bar. The range is set before the bar is
  // shown.
  if (int64_t(m_Items.size()) > iVisibleRows()) {
    iUpdateBar(true);
    ShowBar(1);
  }
  MarkDirty();
  return int32_t(m_Items.size() - 1);
}

int32_t c_GUIB_ListBox::AddItem(const char* text) {
  std::vector<W_WChar> wide;
  try {
    // The cast through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9. A
    // null text gives an empty row.
    for (const char* c = text; c && *c; ++c) wide.push_back(W_WChar(static_cast<unsigned char>(*c)));
    wide.push_back(0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return iAdd(std::move(wide));
}

int32_t c_GUIB_ListBox::AddItem(const c_GUIB_String* text) {
  std::vector<W_WChar> wide;
  try {
    const W_WChar* t = text ? text->GetText() : nullptr;
    // GetText is null for an empty string, which leaves just the terminator that GetItemText's
    // callers rely on.
    if (t) wide.assign(t, t + text->GetLength());
    wide.push_back(0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return iAdd(std::move(wide));
}

int32_t c_GUIB_ListBox::SetItemData(uint32_t index, int32_t value) {
  if (index >= m_Items.size()) return -1;
  // Returns the old value, so -1 can also mean that -1 was stored.
  return std::exchange(m_Items[index].data, value);
}

int32_t c_GUIB_ListBox::GetItemData(uint32_t index) const {
  return index < m_Items.size() ? m_Items[index].data : -1;
}

int32_t c_GUIB_ListBox::GetItemHeight(uint32_t index) const {
  return index < m_Items.size() ? m_Items[index].height : -1;
}

int32_t c_GUIB_ListBox::SetItemHeight(uint32_t index, int32_t height) {
  if (index >= m_Items.size()) return -1;
  MarkDirty();
  return std::exchange(m_Items[index].height, height);
}

const W_WChar* c_GUIB_ListBox::GetItemText(uint32_t index) const {
  return index < m_Items.size() ? m_Items[index].text.data() : nullptr;
}

uint32_t c_GUIB_ListBox::SetTop(uint32_t index) {
  const uint32_t old = m_Top;
  m_Top = index;
  iUpdateBar(false);
  MarkDirty();
  return old;
}

// Takes over the caller's reference: none is added here, and it is released at the next font
// change or in the destructor. Item heights set one by one are overwritten.
int32_t c_GUIB_ListBox::SetItemFont(c_GUIB_Font* font) {
  if (!font) return -1;
  if (m_Font) m_Font->Release();
  m_Font = font;
  const int32_t line = GUIB_iLineHeight(font);
  for (Item& item : m_Items) item.height = line;
  if (m_Bar && int64_t(m_Items.size()) > iVisibleRows()) {
    iUpdateBar(true);
    ShowBar(1);
  }
  MarkDirty();
  return 0;
}

// ---- Selection and marks --------------------------------------------------------------------------

int64_t c_GUIB_ListBox::Select(uint32_t index, int on) {
  // The 64-bit result keeps -1, for a bad index, apart from any earlier uint32_t selection.
  const uint32_t previous = m_Selection;
  if (index == GUIB_LB_NONE) {
    SetMark(GUIB_LB_ALL, 0);
    m_Selection = GUIB_LB_NONE;
    MarkDirty();
    return previous;
  }
  if (index >= m_Items.size()) return -1;
  if ((m_Style & kModeMask) != GUIB_LS_SINGLE) SetMark(index, on);
  // With on zero nothing stays selected, but the item is still scrolled into view below.
  m_Selection = on ? index : GUIB_LB_NONE;
  const int64_t page = iPage();
  // Scrolls just far enough to make the item the last row of the page: index 7 with page 5 and top
  // 0 gives top 3, showing 3 to 7.
  if (page != 0 && int64_t(index) >= int64_t(m_Top) + page) m_Top = uint32_t(index - page + 1);
  if (index < m_Top) m_Top = index;
  iUpdateBar(false);
  MarkDirty();
  return previous;
}

int32_t c_GUIB_ListBox::IsMarked(uint32_t index) const {
  if (index >= m_Items.size()) return -1;
  return (m_Items[index].flags & kMarked) ? 1 : 0;
}

int64_t c_GUIB_ListBox::SetMark(uint32_t index, int on) {
  // Single mode has no marks, so callers may clear them without checking the mode first.
  if ((m_Style & kModeMask) == GUIB_LS_SINGLE) return -1;
  if (index == GUIB_LB_ALL) {
    for (Item& item : m_Items) item.flags = on ? item.flags | kMarked : item.flags & ~kMarked;
    MarkDirty();
    return GUIB_LB_NONE;
  }
  if (index >= m_Items.size()) return -1;
  const int32_t previous = IsMarked(index);
  Item& item = m_Items[index];
  item.flags = on ? item.flags | kMarked : item.flags & ~kMarked;
  MarkDirty();
  return previous;
}

int32_t c_GUIB_ListBox::MarkRange(uint32_t a, uint32_t b, int on) {
  const uint32_t mode = m_Style & kModeMask;
  // An anchor that is not a valid index ends here too, and nothing is marked.
  if (a >= m_Items.size() || b >= m_Items.size() || mode == GUIB_LS_SINGLE || mode == GUIB_LS_NO_RANGE) return -1;
  const uint32_t from = std::min(a, b), to = std::max(a, b);
  for (uint32_t i = from; i <= to; ++i) SetMark(i, on);
  // The distance, not the number of items: 2 to 5 marks four and returns 3.
  return int32_t(to - from);
}

uint32_t c_GUIB_ListBox::ItemAt(int32_t, int32_t y) const {
  if (y <= 0) return GUIB_LB_NONE;
  // Rows start at pixel 1 and the shared edge belongs to the upper one: with heights of 16, y 1 to
  // 17 hits the first row and 18 to 33 the second.
  int32_t r = 1;
  for (size_t i = m_Top; i < m_Items.size() && r < m_Rect.bottom; ++i) {
    const int32_t height = m_Items[i].height;
    if (r <= y && y <= r + height) return uint32_t(i);
    r += height;
  }
  return GUIB_LB_NONE;
}

// ---- Scroll bar -------------------------------------------------------------------------------------

int32_t c_GUIB_ListBox::iVisibleRows() const {
  // Counts rows of m_ElementSize - 1 pixels whatever the items' own heights: 100 pixels at element
  // size 17 give 6.
  return m_ElementSize > 1 ? m_Rect.bottom / (m_ElementSize - 1) : 0;
}

int32_t c_GUIB_ListBox::iPage() const {
  GUIB_ScrollInfo info{};
  m_Bar->GetScrollInfo(&info);
  return int32_t(info.page);
}

void c_GUIB_ListBox::iUpdateBar(bool setRange) {
  if (!m_Bar) return;
  GUIB_ScrollInfo info{};
  // Reading the current record first preserves the fields not set below, including the range when
  // setRange is false.
  m_Bar->GetScrollInfo(&info);
  if (setRange) {
    info.max = float(m_Items.size());
    info.page = float(iVisibleRows());
  }
  info.value = float(m_Top);
  info.orientation = 0;
  m_Bar->SetScrollInfo(&info);
}

void c_GUIB_ListBox::ShowBar(int on) {
  m_BarShown = on ? 1 : 0;
  if (m_Bar) m_Bar->Show(m_BarShown);
  MarkDirty();
}

int c_GUIB_ListBox::iScrollHandler(c_GUIB_Window*, void* data, int code, uintptr_t param1, uintptr_t) {
  if (code != GUIB_SB_CHANGED && code != GUIB_SB_TRACKING) return 0;
  auto* list = static_cast<c_GUIB_ListBox*>(data);
  // Only m_Top is written: the bar already holds this value, so iUpdateBar is not needed.
  list->m_Top = uint32_t(int32_t(param1));
  list->MarkDirty();
  return 1;
}

void c_GUIB_ListBox::SetSize(int32_t width, int32_t height) {
  // The base goes first because iVisibleRows works from m_Rect.
  c_GUIB_Window::SetSize(width, height);
  iUpdateBar(true);
  if (int64_t(iVisibleRows()) >= int64_t(m_Items.size())) {
    // Once everything fits the bar is hidden, so rows above an old m_Top could no longer be
    // scrolled back with it.
    m_Top = 0;
    iUpdateBar(false);
    ShowBar(0);
  } else {
    ShowBar(1);
  }
  int32_t barWidth = 0;
  m_Bar->GetSize(&barWidth, nullptr);
  m_Bar->SetSize(barWidth, height);
  m_Bar->SetPosition(width - barWidth, 0);
}

// ---- Mouse --------------------------------------------------------------------------------------------

uint32_t c_GUIB_ListBox::iKeyState() {
  uint32_t state = 0;
  // An ancestor fills state through the pointer; if none answers it stays 0, meaning no modifier
  // keys.
  SendUp(GUIB_MSG_KEYSTATE, reinterpret_cast<uintptr_t>(&state), 0);
  return state;
}

void c_GUIB_ListBox::OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect*) {
  const uint32_t keys = iKeyState();
  switch (event) {
    case GUIB_ME_MOVE:
      // Without the capture taken at the press, a move with the button held is not a drag of this
      // list.
      if ((buttons & GUIB_BUTTON_LEFT) && (m_Flags & GUIB_WF_CAPTURED) && point)
        iMouseDrag(ItemAt(point[0], point[1]), keys);
      break;
    case GUIB_ME_LDOWN:
      TakeFocus();
      CaptureMouse();
      if (point) iMouseDown(ItemAt(point[0], point[1]), keys);
      break;
    case GUIB_ME_LDBLCLK:
      // Activates only when the item under the pointer is the selected one, so a double click on
      // empty space does nothing.
      if (point && m_Selection != GUIB_LB_NONE && ItemAt(point[0], point[1]) == m_Selection)
        CallHandlers(GUIB_LB_ACTIVATED, m_Selection, 0);
      break;
    case GUIB_ME_LUP:
      if (m_Flags & GUIB_WF_CAPTURED) ReleaseMouse();
      break;
    case GUIB_ME_WHEEL: iWheel(GUIB_GetWheelSteps(buttons)); break;
    case GUIB_ME_OUTSIDE: CallHandlers(GUIB_ME_OUTSIDE, reinterpret_cast<uintptr_t>(point), buttons); break;
    default: break;
  }
}

void c_GUIB_ListBox::iMouseDrag(uint32_t item, uint32_t keys) {
  // Moves within the selected row stop here, before the handlers are asked again.
  if (item == GUIB_LB_NONE || item == m_Selection) return;
  if (iAsk(GUIB_LB_BY_MOUSE)) return;
  // Clearing first lets the range shrink: from anchor 2, dragging to 5 marks 2 to 5, and going
  // back to 4 leaves 2 to 4. Ctrl keeps earlier marks.
  if (!(keys & GUIB_KEY_CTRL)) SetMark(GUIB_LB_ALL, 0);
  MarkRange(uint32_t(m_Anchor), item, m_RangeState);
  Select(item, 1);
  CallHandlers(GUIB_LB_SELECTED, item, GUIB_LB_BY_MOUSE);
}

void c_GUIB_ListBox::iMouseDown(uint32_t item, uint32_t keys) {
  if (item == GUIB_LB_NONE) return;
  if (iAsk(GUIB_LB_BY_MOUSE)) return;
  m_RangeState = 1;
  int on = 1;
  if (keys & GUIB_KEY_SHIFT) {
    // Shift leaves m_Anchor alone, so repeated Shift-clicks pivot on the same item.
    SetMark(GUIB_LB_ALL, 0);
    MarkRange(uint32_t(m_Anchor), item, 1);
  } else if (keys & GUIB_KEY_CTRL) {
    // This must precede IsMarked: in a marking mode other than GUIB_LS_MULTIPLE the clear makes it
    // read 0, so on becomes 1.
    if ((m_Style & kModeMask) != GUIB_LS_MULTIPLE) SetMark(GUIB_LB_ALL, 0);
    m_Anchor = int32_t(item);
    on = IsMarked(item) == 1 ? 0 : 1;
    // Remembered for the drag that may follow, which sets or clears its range the same way.
    m_RangeState = on;
  } else {
    SetMark(GUIB_LB_ALL, 0);
    m_Anchor = int32_t(item);
  }
  // A Ctrl-click on the selected item deselects it: the selection becomes GUIB_LB_NONE.
  Select(item, on);
  // Passes m_Selection rather than item, so that handlers see GUIB_LB_NONE after a deselection.
  CallHandlers(GUIB_LB_SELECTED, m_Selection, GUIB_LB_BY_MOUSE);
}

void c_GUIB_ListBox::iWheel(int32_t steps) {
  // The wheel does not ask the handlers first.
  if (m_Items.empty()) return;
  // Positive steps go up: selection 5 and 2 steps give 3. The empty check above keeps the upper
  // bound from falling below 0, as std::clamp requires.
  const int64_t n = std::clamp<int64_t>(iSelectionIndex() - steps, 0, int64_t(m_Items.size()) - 1);
  SetMark(GUIB_LB_ALL, 0);
  Select(uint32_t(n), 1);
  CallHandlers(GUIB_LB_SELECTED, uintptr_t(n), GUIB_LB_BY_MOUSE);
}

// ---- Keyboard ------------------------------------------------------------------------------------------

int c_GUIB_ListBox::OnMessage(int code, uintptr_t param1, uintptr_t param2) {
  if (code == GUIB_MSG_KEYDOWN) {
    const uint32_t key = uint32_t(param1) & GUIB_KEY_CODE;
    // Characters share these codes, '%' being 37 like kLeft, so GUIB_KEY_CHAR has to be ruled out.
    // The message goes on to the base either way.
    if (!(param1 & GUIB_KEY_CHAR) && key >= kPageUp && key <= kDown) iKey(uint32_t(param1));
  }
  return c_GUIB_Window::OnMessage(code, param1, param2);
}

void c_GUIB_ListBox::iKey(uint32_t keyCode) {
  if (m_Items.empty() || iAsk(GUIB_LB_BY_KEYBOARD)) return;
  SetMark(GUIB_LB_ALL, 0);
  const int64_t s = iSelectionIndex(), n = int64_t(m_Items.size()), p = iPage();
  const bool shift = keyCode & GUIB_KEY_SHIFT;
  const uint32_t key = keyCode & GUIB_KEY_CODE;
  int64_t t = s;
  bool setsAnchor = true;
  switch (key) {
    // Paging keeps one row in common: from item 10 with page 5, up gives 6 and down gives 14. Page
    // 0 jumps to the first or last item.
    case kPageUp: t = std::max<int64_t>(p != 0 ? s + 1 - p : 0, 0); break;
    case kPageDown: t = std::clamp<int64_t>(p != 0 ? s + p - 1 : n, 0, n - 1); break;
    case kEnd:
      t = n - 1;
      // End and Home leave the anchor alone, so a later Shift move still extends from the old one.
      setsAnchor = false;
      break;
    case kHome:
      t = 0;
      setsAnchor = false;
      break;
    case kLeft:
    case kUp: t = s - 1 < 0 ? s : s - 1; break;
    case kRight:
    case kDown: t = s + 1 >= n ? s : s + 1; break;
    default: return;
  }
  // Up on the first item (or with nothing selected) keeps what there is, Shift or not.
  const uint32_t target = t < 0 ? GUIB_LB_NONE : uint32_t(t);
  if (target != GUIB_LB_NONE) {
    if (!shift && setsAnchor) m_Anchor = int32_t(target);
    if (shift) MarkRange(uint32_t(m_Anchor), target, 1);
  }
  Select(target, 1);
  // Sent even when the target equals the old selection, as with Down on the last item.
  CallHandlers(GUIB_LB_SELECTED, target, GUIB_LB_BY_KEYBOARD);
}

// ---- Drawing ----------------------------------------------------------------------------------------------

void c_GUIB_ListBox::iDrawItems(int32_t w, int32_t h, int32_t r) {
  const bool rowLines = m_Look & GUIB_LOOK_ROW_LINES;
  const GUIB_Colour lines = m_BgColour[GUIB_COL_FRAME];
  const int32_t page = iPage();
  int32_t y = 0, drawn = 0, selectedTop = -1, selectedHeight = 0;
  bool lastSelected = false;
  // A page of 0 sets no row limit; drawing then stops at the bottom edge.
  for (size_t i = m_Top; i < m_Items.size() && (page == 0 || drawn < page); ++i, ++drawn) {
    const Item& item = m_Items[i];
    GUIB_Rect measure{0, 0, w, h};
    m_Font->GetTextRectW(item.text.data(), &measure, 0);
    const int32_t tw = measure.right - measure.left, th = measure.bottom - measure.top;
    int32_t tx = 2, ty = y + (item.height - th - 1) / 2;
    if (m_TextFormat & GUIB_TA_RIGHT) tx = w - tw - r - 2;
    // Later tests win: with both bits set, centring overrides right alignment, and bottom
    // overrides top.
    if (m_TextFormat & GUIB_TA_HCENTRE) tx = (w - tw - r - 2) / 2;
    if (m_TextFormat & GUIB_TA_TOP) ty = y;
    if (m_TextFormat & GUIB_TA_BOTTOM) ty = y + item.height - th - 1;
    if (item.flags & kMarked)
      GUIB_iFill(m_Surface, 1, y + 1, w - r - 1, y + item.height, m_BgColour[GUIB_COL_HOVER]);
    else
      GUIB_iFill(m_Surface, 1, rowLines ? y + 1 : y, w - r - 1, y + item.height, m_BgColour[GUIB_COL_FIELD]);
    m_Font->OutTextRect(m_Surface, m_TextColour[GUIB_COL_HOVER], item.text.data(),
                        GUIB_Rect{tx + 2, ty, w - r - 1, ty + item.height});
    if (i == m_Selection) {
      selectedTop = y;
      selectedHeight = item.height;
    }
    // Remembers that the last item carries the selection, so the fill after the loop spares its
    // lower line.
    lastSelected = i == m_Selection && i + 1 == m_Items.size();
    y += item.height;
    if (y >= h) break;
    if (rowLines) {
      m_Surface->SetColour(lines);
      m_Surface->DrawLine(0, y, w - r - 1, y);
    }
  }
  // Drawn after the loop, because the next row's background can start on the lower line's pixels
  // and would cover it.
  if (selectedTop >= 0) {
    m_Surface->SetColour(lines);
    m_Surface->DrawLine(1, selectedTop, w - r - 2, selectedTop);
    m_Surface->DrawLine(1, selectedTop + selectedHeight, w - r - 2, selectedTop + selectedHeight);
  }
  if (y < h) GUIB_iFill(m_Surface, 0, (rowLines || lastSelected) ? y + 1 : y, w - r - 1, h, m_BgColour[GUIB_COL_FIELD]);
}

void c_GUIB_ListBox::Render() {
  if (!m_Surface) {
    Invalidate(&m_Rect);
    return;
  }
  const int32_t w = m_Rect.right, h = m_Rect.bottom;
  int32_t barWidth = 0;
  m_Bar->GetSize(&barWidth, nullptr);
  // Rows end at w - r - 1, exactly where the bar starts: with w 100 and a bar of 17, r is 16 and
  // both meet at 83.
  const int32_t r = m_BarShown ? barWidth - 1 : 0;
  if (m_BarShown) GUIB_iFill(m_Surface, w - barWidth, 0, w, h, 0);
  if (m_Font) iDrawItems(w, h, r);
  // The frame comes after the rows, whose fills and lines reach into the edge pixels.
  if (m_Look & GUIB_LOOK_FRAME) GUIB_iDrawFrame(m_Surface, m_Rect, m_BgColour[GUIB_COL_FRAME]);
  Invalidate(&m_Rect);
}
