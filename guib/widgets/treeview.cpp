// c_GUIB_TreeView: the walk over the shown rows (drawing, hit testing, measuring), expanding and
// collapsing, the selection, the scroll bars, mouse and keys.
#include <algorithm>
#include <new>

#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_scrollbar.h"
#include "guib/widgets/guib_treeview.h"
#include "guib/widgets/widget_draw.h"

namespace {

// Shows a tree by walking its open rows from top to bottom. iWalk serves measuring, hit testing
// and drawing from the same starting point, so a click meets the row that was drawn there. Changes
// to the tree or the selection mark the view dirty; Render then settles the bars, redraws the
// content bitmap and copies it to the surface. The bars hold the scroll values, with m_XOffset and
// m_YOffset as negated copies. m_Layout asks the next Render to measure again, and visibleRows
// must follow each opening and closing because the vertical range is computed from it.
constexpr int kFileIcon = 0, kClosedIcon = 1, kOpenIcon = 2;

// Virtual keys of the navigation block.
constexpr uint32_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
constexpr uint32_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

bool Expanded(const GUIB_TreeNode* node) { return node && (node->flags & GUIB_TN_EXPANDED); }

// Adds delta rows to the list and to its ancestors as far as they show it (never below 0).
void AddRows(GUIB_TreeList* list, int32_t delta) {
  list->visibleRows = std::max(0, list->visibleRows + delta);
  // A closed parent ends the climb, but the list below keeps its own count, ready for the moment
  // the parent opens. With 5 rows in the root, opening a node that holds 3 makes 8, and closing it
  // makes 5 again.
  while (list->parentList && Expanded(list->parentNode)) {
    list = list->parentList;
    list->visibleRows = std::max(0, list->visibleRows + delta);
  }
}

bool SameItem(const GUIB_TreeItem& a, GUIB_TreeList* list, uint32_t index) {
  return a.list == list && (!list || a.index == index);
}

}  // namespace

// Measurements for one pass. The font is borrowed from the caller's c_GUIB_iCaptionFont and must
// not outlive it, and inner is out of date as soon as a bar appears or goes.
struct c_GUIB_TreeView::Metrics {
  c_GUIB_Font* font;
  int32_t fontHeight;
  int32_t iconW;
  int32_t iconH;
  int32_t rowHeight;
  int32_t indent;
  GUIB_Rect inner;
};

c_GUIB_TreeView::c_GUIB_TreeView(const GUIB_WindowParams* params) : c_GUIB_Window(params) {
  const int32_t keys[3] = {GUIB_IMAGE_FILE, GUIB_IMAGE_FOLDER_CLOSED, GUIB_IMAGE_FOLDER_OPEN};
  const int32_t small = GUIB_iProperty(m_Environment, GUIB_EP_SMALL_SIZE);
  // An icon that the environment cannot supply is replaced by a new bitmap, so no entry of m_Icons
  // stays null and the measuring and drawing code can use them untested. The destructor releases
  // all three.
  for (int i = 0; i < 3; ++i)
    if (m_Environment->GetImage(keys[i], &m_Icons[i]) != W_OK || !m_Icons[i])
      m_Icons[i] = new c_GUIB_Bitmap(small, small);
  SetTabStop(true);
  MarkDirty();
}

void c_GUIB_TreeView::GetFocusRect(GUIB_Rect* out) const { *out = iInner(); }

// The bars are children: the base destructor releases them.
c_GUIB_TreeView::~c_GUIB_TreeView() {
  m_Root.reset();
  if (m_Content) m_Content->Release();
  for (c_GUIB_Bitmap* icon : m_Icons)
    if (icon) icon->Release();
}

// ---- The tree -----------------------------------------------------------------------------------

void c_GUIB_TreeView::InitTree(int32_t bufferStep, int32_t indexStep, uint32_t sortMode, void* userData) {
  ClearTree();
  m_Root = std::make_unique<GUIB_TreeList>(nullptr, bufferStep, indexStep, sortMode);
  m_Root->userData = userData;
}

GUIB_TreeNode* c_GUIB_TreeView::AddTreeNode(GUIB_TreeList* list, const W_WChar* displayText, const W_WChar* keyText,
                                            int32_t value, void* data, int32_t group, uint32_t flags) {
  if (!list) list = m_Root.get();
  if (!list) return nullptr;
  GUIB_TreeNode* node = list->AddNode(displayText, keyText, value, data, group, flags);
  m_Layout = true;
  MarkDirty();
  return node;
}

void c_GUIB_TreeView::ClearTree() {
  m_Root.reset();
  m_SelList = nullptr;
  m_SelIndex = 0;
  m_YOffset = m_XOffset = 0;
  m_Layout = true;
  MarkDirty();
}

// The record lives on this stack frame, so a handler must not keep its address. What a handler
// writes into result is dropped here; iExpand builds its own record because it needs the answer.
void c_GUIB_TreeView::iNotify(int code, GUIB_TreeList* list, uint32_t index, int32_t result) {
  GUIB_TreeItem record{list, index, result};
  CallHandlers(code, reinterpret_cast<uintptr_t>(&record), 0);
}

void c_GUIB_TreeView::iProbe(GUIB_TreeList* list, uint32_t index) {
  GUIB_TreeNode* node = list->GetNode(index);
  if (!(node->flags & GUIB_TN_UNPROBED)) return;
  // Cleared before the call, so that a handler which causes another walk does not get the same
  // node reported twice.
  node->flags &= ~GUIB_TN_UNPROBED;
  iNotify(GUIB_TV_PROBING, list, index);
}

// ---- Selection ----------------------------------------------------------------------------------

void c_GUIB_TreeView::Select(GUIB_TreeList* list, uint32_t index) {
  GUIB_TreeNode* node = list ? list->GetNode(index) : nullptr;
  if (list && !node) return;
  if (!SameItem(GetSelection(), list, index)) {
    // The old item is reported while m_SelList still names it and the new one after the change, so
    // GetSelection agrees with each notice inside a handler. Selecting the same row again sends no
    // notice but still scrolls to it.
    if (GUIB_TreeNode* old = m_SelList ? m_SelList->GetNode(m_SelIndex) : nullptr) {
      old->flags &= ~GUIB_TN_SELECTED;
      iNotify(GUIB_TV_DESELECTED, m_SelList, m_SelIndex);
    }
    m_SelList = list;
    m_SelIndex = list ? index : 0;
    if (node) {
      node->flags |= GUIB_TN_SELECTED;
      iNotify(GUIB_TV_SELECTED, list, index);
    }
  }
  if (node) iScrollIntoView(GUIB_TreeItem{list, index, 0});
  MarkDirty();
}

// ---- Expanding and collapsing -------------------------------------------------------------------

void c_GUIB_TreeView::Toggle(GUIB_TreeList* list, uint32_t index) {
  GUIB_TreeNode* node = list ? list->GetNode(index) : nullptr;
  if (!node || !(node->flags & GUIB_TN_EXPANDABLE)) return;
  if (Expanded(node))
    iCollapse(list, index);
  else
    iExpand(list, index);
  MarkDirty();
}

void c_GUIB_TreeView::iCollapse(GUIB_TreeList* list, uint32_t index) {
  GUIB_TreeNode* node = list->GetNode(index);
  if (!node->children) return;
  // A selection inside the closing subtree moves up to the node itself.
  for (GUIB_TreeList* l = m_SelList; l; l = l->parentList)
    if (l->parentNode == node) {
      Select(list, index);
      break;
    }
  node->flags &= ~GUIB_TN_EXPANDED;
  // The closed list keeps its count and the state of its inner nodes. With 3 children, one of them
  // open over 2 more, 5 rows leave here and the same 5 return when the node opens again.
  AddRows(list, -node->children->visibleRows);
  iNotify(GUIB_TV_COLLAPSED, list, index, -1);
  m_Layout = true;
}

void c_GUIB_TreeView::iExpand(GUIB_TreeList* list, uint32_t index) {
  GUIB_TreeNode* node = list->GetNode(index);
  if (!node->children) {
    try {
      node->children = std::make_unique<GUIB_TreeList>(node, list->bufferStep, list->indexStep, list->sortMode);
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  // The node is open before the handlers run, because AddNode passes a new row upward only through
  // expanded parents. A handler that adds 4 nodes to the empty list thus raises the count of the
  // outer list by 4 as well.
  node->flags |= GUIB_TN_EXPANDED;
  AddRows(list, node->children->visibleRows);
  const bool layout = m_Layout;
  m_Layout = true;
  GUIB_TreeItem record{list, index, 0};
  const int answer = CallHandlers(GUIB_TV_EXPANDING, reinterpret_cast<uintptr_t>(&record), 0);
  // A handler may have filled the list: find the node again by its place.
  node = list->GetNode(index);
  // Refusal takes both a nonzero answer and result set to 1. The rows counted above are taken
  // back, including those a handler added meanwhile, and m_Layout returns to its earlier value
  // since no new row ends up shown.
  if (answer && record.result == 1 && node) {
    // Nothing inside after all: the node loses its expander.
    node->flags &= ~GUIB_TN_EXPANDED;
    node->flags |= GUIB_TN_NO_CHILDREN;
    AddRows(list, -node->children->visibleRows);
    m_Layout = layout;
  }
}

// ---- Walking the shown rows ---------------------------------------------------------------------

c_GUIB_TreeView::Metrics c_GUIB_TreeView::iMetrics(c_GUIB_Font* font) const {
  Metrics m{};
  m.font = font;
  m.fontHeight = GUIB_iLineHeight(font);
  m.iconH = m.fontHeight;
  for (const c_GUIB_Bitmap* icon : m_Icons) {
    m.iconW = std::max(m.iconW, icon->GetWidth());
    m.iconH = std::max(m.iconH, icon->GetHeight());
  }
  // Rows are as high as the taller of font and icons plus 3: a 13 pixel font with 16 by 16 icons
  // gives 19, and the indent is 16 + 8 = 24.
  m.rowHeight = m.iconH + 3;
  m.indent = (m.iconW ? m.iconW : 4) + 8;
  m.inner = iInner();
  return m;
}

GUIB_Rect c_GUIB_TreeView::iInner() const {
  // The result depends on which bars exist right now, so it has to be taken again after
  // iLayoutBars. For a framed view of 200 by 100 with a vertical bar of 16, inner runs from 1, 1
  // to 183, 99.
  const int32_t u = GUIB_iProperty(m_Environment, GUIB_EP_ELEMENT_SIZE);
  GUIB_Rect inner = m_Rect;
  if (m_VBar) inner.right -= u;
  if (m_HBar) inner.bottom -= u;
  if (m_Look & GUIB_LOOK_FRAME) inner = GUIB_Rect{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
  return inner;
}

int32_t c_GUIB_TreeView::GetRowHeight() const {
  const c_GUIB_iCaptionFont font(this);
  return iMetrics(font.Get()).rowHeight;
}

// y is shared by all levels, so the rows of an open child push its later siblings down. True ends
// the walk on every level at once. widest is used only by Measure and may be null otherwise.
bool c_GUIB_TreeView::iWalk(Walk mode, GUIB_TreeList* list, int32_t x, int32_t* y, const Metrics& m, int32_t* widest) {
  // The click in the content's coordinates: the content is copied to the inner area from its
  // column -xOffset.
  const int32_t cx = m_ClickX - m.inner.left - m_XOffset, cy = m_ClickY - m.inner.top;
  const int32_t bottom = m_Content ? m_Content->GetHeight() : 0;
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    GUIB_TreeNode* node = list->GetNode(i);
    // iDrawGuides reads this from the ancestor lists to learn whether more siblings follow, so it
    // must be set before the walk goes deeper.
    list->walkIndex = int32_t(i);
    const int32_t top = *y, c = (2 * top + m.rowHeight) / 2;
    const int32_t textTop = c - m.fontHeight / 2;
    // Measured on demand, because rows outside the content or away from the click do not need it.
    // Without font or text the rectangle stays empty at x, and no click can hit it.
    auto textRect = [&] {
      GUIB_Rect r{x, textTop, x, textTop};
      if (m.font && node->Display()) m.font->GetTextRectW(node->Display(), &r, 0);
      return r;
    };
    const int icon = Expanded(node) ? kOpenIcon : (node->flags & GUIB_TN_EXPANDABLE) ? kClosedIcon : kFileIcon;
    switch (mode) {
      case Walk::Draw:
        // Rows below the content end the drawing; rows above it only keep the walk's place.
        if (top >= bottom) return true;
        if (top + m.rowHeight >= 0) {
          iProbe(list, i);
          iDrawRow(*node, textRect(), x, c, m);
        }
        break;
      case Walk::Hit:
        // Vertical scrolling is already in y, while horizontal scrolling only shifts the copy,
        // hence the correction in cx alone: a click at 50 with inner.left 1 and m_XOffset -30 is
        // column 79.
        if (cy >= top && cy < top + m.rowHeight) {
          iProbe(list, i);
          const c_GUIB_Bitmap* bitmap = m_Icons[icon];
          // This must match the icon position in iDrawRow. With x 26, indent 24 and a width of 16,
          // the icon starts at 6.
          const int32_t left = x - m.indent / 2 - bitmap->GetWidth() / 2, up = c - bitmap->GetHeight() / 2;
          if ((node->flags & GUIB_TN_EXPANDABLE) && !(node->flags & GUIB_TN_NO_CHILDREN) && cx >= left &&
              cx <= left + bitmap->GetWidth() && cy >= up && cy <= up + bitmap->GetHeight()) {
            // Handlers may have changed the tree, so the walk stops here. m_Hit stays 0, which
            // tells OnMouse to leave the selection alone.
            Toggle(list, i);
            return true;
          }
          const GUIB_Rect text = textRect();
          if (cx >= text.left && cx < text.right && cy >= text.top && cy < text.bottom) {
            m_SelList = list;
            m_SelIndex = i;
            m_Hit = 1;
            return true;
          }
        }
        break;
      case Walk::Measure: *widest = std::max(*widest, textRect().right); break;
    }
    *y += m.rowHeight;
    if (Expanded(node) && node->children && iWalk(mode, node->children.get(), x + m.indent, y, m, widest)) return true;
  }
  return false;
}

void c_GUIB_TreeView::iDrawRow(const GUIB_TreeNode& node, const GUIB_Rect& text, int32_t x, int32_t c, const Metrics& m) {
  const bool selected = node.flags & GUIB_TN_SELECTED;
  if (selected) GUIB_iFill(m_Content, text.left, text.top, text.right, text.bottom, m_BgColour[GUIB_COL_HOVER]);
  if (m.font && node.Display())
    m.font->OutTextRect(m_Content, m_TextColour[selected ? GUIB_COL_HOVER : GUIB_COL_NORMAL], node.Display(),
                        GUIB_Rect{x, text.top, m_ContentWidth, text.top + m.fontHeight});
  if (node.list->parentNode) iDrawGuides(node.list, node.position, x, c, m);
  if (node.flags & GUIB_TN_NO_CHILDREN) return;
  const c_GUIB_Bitmap* icon = m_Icons[Expanded(&node) ? kOpenIcon : (node.flags & GUIB_TN_EXPANDABLE) ? kClosedIcon : kFileIcon];
  const int32_t w = icon->GetWidth(), h = icon->GetHeight();
  const int32_t left = x - m.indent / 2 - w / 2, top = c - h / 2;
  // The area is overwritten with 0 before blending, or the guide line would show through the
  // transparent parts of the icon.
  GUIB_iFill(m_Content, left, top, left + w, top + h, 0);
  icon->BlendTo(m_Content, left, top, 0, 0, w, h);
}

// The lines from the row to its parent's column, and through it for every ancestor that has
// siblings still to come.
void c_GUIB_TreeView::iDrawGuides(const GUIB_TreeList* list, uint32_t i, int32_t x, int32_t c, const Metrics& m) {
  // The middle of the parent's icon: the parent sits at x - indent and its icon half an indent
  // further left. With x 50 and indent 24 this is 14.
  const int32_t g = x - m.indent / 2 - m.indent;
  m_Content->SetColour(m_TextColour[GUIB_COL_NORMAL]);
  m_Content->DrawLine(x - 2, c, g, c);
  // The first child starts below the parent's icon, later ones reach up a full row. With c 100,
  // rows of 19 and an icon 16 high, the line ends at 89 or at 81.
  const int32_t up = i == 0 ? c - m.rowHeight + m_Icons[kOpenIcon]->GetHeight() / 2 : c - m.rowHeight;
  m_Content->DrawLine(g, c, g, up);
  int32_t gx = g - m.indent;
  // Each row draws its own piece of the ancestors' lines, which closes the gap an open subtree
  // leaves between two siblings. In a list of 3, walkIndex 1 still has a successor and gets a
  // line, walkIndex 2 does not.
  for (const GUIB_TreeList* l = list->parentList; l && gx > 0; l = l->parentList, gx -= m.indent)
    if (uint32_t(l->walkIndex) + 1 < l->GetCount()) m_Content->DrawLine(gx, c, gx, c - m.rowHeight);
}

// The order is that of iWalk, so a position in the result gives the row's place. The entries point
// into the tree and are good only until it changes.
std::vector<GUIB_TreeItem> c_GUIB_TreeView::iShownRows() const {
  std::vector<GUIB_TreeItem> rows;
  auto walk = [&rows](auto& self, GUIB_TreeList* list) -> void {
    for (uint32_t i = 0; i < list->GetCount(); ++i) {
      rows.push_back(GUIB_TreeItem{list, i, 0});
      const GUIB_TreeNode* node = list->GetNode(i);
      if (Expanded(node) && node->children) self(self, node->children.get());
    }
  };
  if (m_Root) walk(walk, m_Root.get());
  return rows;
}

// ---- Scroll bars --------------------------------------------------------------------------------

c_GUIB_ScrollBar* c_GUIB_TreeView::iPlaceBar(c_GUIB_ScrollBar* bar, bool wanted, bool vertical, float max,
                                             float page, float step) {
  if (!wanted) {
    if (bar) bar->ReleaseFromParent();
    return nullptr;
  }
  GUIB_ScrollInfo info{0.0f, max, 0.0f, page, step, vertical ? 2 : 1};
  if (!bar) {
    const int32_t u = GUIB_iProperty(m_Environment, GUIB_EP_ELEMENT_SIZE);
    const GUIB_WindowParams params = vertical ? GUIB_iChildParams(this, m_Rect.right - u, 0, u, m_Rect.bottom, iScrollHandler, this)
                                              : GUIB_iChildParams(this, 0, m_Rect.bottom - u, m_Rect.right, u, iScrollHandler, this);
    bar = new c_GUIB_ScrollBar(&params);
    bar->SetTabStop(false);  // the view takes the keys itself
    bar->SetLook(GUIB_LOOK_FRAME);
    bar->SetScrollInfo(&info);
    return bar;
  }
  GUIB_ScrollInfo old{};
  bar->GetScrollInfo(&old);
  if (old.max != max || old.page != page || old.lineStep != step) {
    // An existing bar keeps its value (as far as the new range allows).
    info.value = old.value;
    bar->SetScrollInfo(&info);
  }
  return bar;
}

// Returns true when a bar appeared or went, which changes inner and calls for another round with
// fresh metrics.
bool c_GUIB_TreeView::iLayoutBars(const Metrics& m) {
  const bool hadV = m_VBar, hadH = m_HBar;
  const int32_t innerW = m.inner.right - m.inner.left, innerH = m.inner.bottom - m.inner.top;
  const bool hasNodes = m_Root && m_Root->GetCount();

  const int32_t contentH = (m_Root ? m_Root->visibleRows : 0) * m.rowHeight + m_TopMargin;
  const bool vertical = contentH > innerH;
  m_VBar = iPlaceBar(m_VBar, vertical, true, float(contentH + m_TopMargin), float(innerH), float(m.rowHeight));
  m_ContentHeight = vertical ? contentH : 0;
  if (!m_VBar) m_YOffset = 0;

  if (m_Layout && hasNodes) {
    int32_t widest = 0, y = m_TopMargin + m_YOffset;
    iWalk(Walk::Measure, m_Root.get(), m_LeftMargin + m.indent, &y, m, &widest);
    const int32_t width = std::max(widest + m_LeftMargin, innerW);
    // The bitmap is as high as the view and not as the tree, since rows outside it are skipped.
    // With widest 240, left margin 2 and an inner width of 183, width is 242, the bitmap 243 wide,
    // and the bar is needed.
    if (width + 1 != m_ContentWidth || !m_Content || m_Content->GetHeight() != m_Rect.bottom) {
      m_ContentWidth = width + 1;
      if (m_Content) m_Content->Release();
      m_Content = new c_GUIB_Bitmap(m_ContentWidth, m_Rect.bottom);
    }
    m_HBar = iPlaceBar(m_HBar, width > innerW, false, float(m_ContentWidth), float(innerW), float(m.fontHeight));
  } else if (!hasNodes) {
    m_HBar = iPlaceBar(m_HBar, false, false, 0, 0, 0);
  }
  if (!m_HBar) m_XOffset = 0;

  // The offsets follow the bars, which keep their values within their ranges.
  GUIB_ScrollInfo info{};
  if (m_VBar) {
    m_VBar->GetScrollInfo(&info);
    m_YOffset = -int32_t(info.value);
  }
  if (m_HBar) {
    m_HBar->GetScrollInfo(&info);
    m_XOffset = -int32_t(info.value);
  }
  return hadV != bool(m_VBar) || hadH != bool(m_HBar);
}

int c_GUIB_TreeView::iScrollHandler(c_GUIB_Window* bar, void* data, int code, uintptr_t param1, uintptr_t) {
  if (code != GUIB_SB_CHANGED && code != GUIB_SB_TRACKING) return 0;
  auto* view = static_cast<c_GUIB_TreeView*>(data);
  if (bar == view->m_VBar)
    view->m_YOffset = -int32_t(param1);
  else if (bar == view->m_HBar)
    view->m_XOffset = -int32_t(param1);
  else
    return 0;
  view->MarkDirty();
  return 1;
}

void c_GUIB_TreeView::iScrollIntoView(const GUIB_TreeItem& item) {
  if (!m_VBar) return;
  const std::vector<GUIB_TreeItem> rows = iShownRows();
  const auto at = std::find_if(rows.begin(), rows.end(),
                               [&](const GUIB_TreeItem& r) { return r.list == item.list && r.index == item.index; });
  if (at == rows.end()) return;
  const int32_t rowHeight = GetRowHeight();
  const GUIB_Rect inner = iInner();
  const int32_t top = m_TopMargin + int32_t(at - rows.begin()) * rowHeight;
  GUIB_ScrollInfo info{};
  m_VBar->GetScrollInfo(&info);
  float value = info.value;
  if (top < value) value = float(top - m_TopMargin);
  // With rows of 19, a top margin of 2 and 150 of inner height, row 10 starts at 192 and ends at
  // 211, so a bar at 0 moves to 61.
  if (top + rowHeight > value + float(inner.bottom - inner.top)) value = float(top + rowHeight - (inner.bottom - inner.top));
  if (value == info.value) return;
  info.value = value;
  info.orientation = 0;
  m_VBar->SetScrollInfo(&info);
  m_VBar->GetScrollInfo(&info);
  m_YOffset = -int32_t(info.value);
}

// ---- Input --------------------------------------------------------------------------------------

void c_GUIB_TreeView::OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect*) {
  switch (event) {
    case GUIB_ME_LDOWN: {
      if (!point || !m_Root) break;
      TakeFocus();
      m_ClickX = point[0];
      m_ClickY = point[1];
      m_Hit = 0;
      // Saved because the walk uses m_SelList and m_SelIndex to hand back what it found.
      const GUIB_TreeItem old = GetSelection();
      const c_GUIB_iCaptionFont font(this);
      const Metrics m = iMetrics(font.Get());
      int32_t y = m_TopMargin + m_YOffset;
      iWalk(Walk::Hit, m_Root.get(), m_LeftMargin + m.indent, &y, m, nullptr);
      if (!m_Hit) break;
      // The walk only named the candidate: the old selection is given up first.
      const GUIB_TreeItem hit = GetSelection();
      m_SelList = old.list;
      m_SelIndex = old.index;
      // Unlike Select, a click on the row already selected sends GUIB_TV_SELECTED again; only the
      // deselection depends on a change.
      if (!SameItem(old, hit.list, hit.index)) {
        if (GUIB_TreeNode* previous = old.list ? old.list->GetNode(old.index) : nullptr) {
          previous->flags &= ~GUIB_TN_SELECTED;
          iNotify(GUIB_TV_DESELECTED, old.list, old.index);
        }
      }
      m_SelList = hit.list;
      m_SelIndex = hit.index;
      hit.list->GetNode(hit.index)->flags |= GUIB_TN_SELECTED;
      iNotify(GUIB_TV_SELECTED, hit.list, hit.index);
      break;
    }
    case GUIB_ME_LDBLCLK:
      // m_Hit dates from the press before, so only a double click on the text toggles here; on the
      // icon the press has already done it.
      if (m_Hit && m_SelList) Toggle(m_SelList, m_SelIndex);
      break;
    case GUIB_ME_WHEEL: {
      if (!m_VBar) break;
      GUIB_ScrollInfo info{};
      m_VBar->GetScrollInfo(&info);
      // A positive step scrolls towards the top: from 38 with a line step of 19, one step leads to
      // 19. The clamp stops the value at both ends.
      const float value = std::clamp(info.value - float(GUIB_GetWheelSteps(buttons)) * info.lineStep, info.min, info.max);
      if (value == info.value) break;
      info.value = value;
      info.orientation = 0;
      m_VBar->SetScrollInfo(&info);
      m_VBar->GetScrollInfo(&info);
      m_YOffset = -int32_t(info.value);
      break;
    }
    default: return;
  }
  MarkDirty();
}

int c_GUIB_TreeView::OnMessage(int code, uintptr_t param1, uintptr_t param2) {
  if (code == GUIB_MSG_KEYDOWN && !(param1 & GUIB_KEY_CHAR)) iKey(uint32_t(param1) & GUIB_KEY_CODE);
  return c_GUIB_Window::OnMessage(code, param1, param2);
}

void c_GUIB_TreeView::iKey(uint32_t key) {
  if (key < kPageUp || key > kDown) return;
  const std::vector<GUIB_TreeItem> rows = iShownRows();
  if (rows.empty()) return;
  const int64_t n = int64_t(rows.size());
  const auto at = std::find_if(rows.begin(), rows.end(),
                               [&](const GUIB_TreeItem& r) { return SameItem(GetSelection(), r.list, r.index); });
  // Without a selection every key starts at the first row.
  const int64_t s = at == rows.end() ? -1 : int64_t(at - rows.begin());
  const GUIB_Rect inner = iInner();
  const int64_t page = std::max<int64_t>(1, (inner.bottom - inner.top) / std::max(1, GetRowHeight()));
  int64_t t = s;
  if (s < 0) {
    t = 0;
  } else {
    const GUIB_TreeNode* node = rows[size_t(s)].list->GetNode(rows[size_t(s)].index);
    const bool canOpen = (node->flags & GUIB_TN_EXPANDABLE) && !(node->flags & GUIB_TN_NO_CHILDREN);
    switch (key) {
      case kUp: t = s - 1; break;
      case kDown: t = s + 1; break;
      case kPageUp: t = s - page; break;
      case kPageDown: t = s + page; break;
      case kHome: t = 0; break;
      case kEnd: t = n - 1; break;
      case kRight:
        // Opens a closed folder; in an open one, goes to its first entry.
        if (canOpen && !Expanded(node)) {
          // Toggle may run handlers that change the tree, after which rows is stale; hence the
          // return.
          Toggle(rows[size_t(s)].list, rows[size_t(s)].index);
          return;
        }
        if (Expanded(node) && node->children && node->children->GetCount()) t = s + 1;
        break;
      case kLeft:
        // Closes an open folder; otherwise goes to the parent.
        if (Expanded(node)) {
          Toggle(rows[size_t(s)].list, rows[size_t(s)].index);
          return;
        }
        if (const GUIB_TreeNode* parent = rows[size_t(s)].list->parentNode) {
          Select(parent->list, parent->position);
          return;
        }
        break;
      default: return;
    }
  }
  t = std::clamp<int64_t>(t, 0, n - 1);
  Select(rows[size_t(t)].list, rows[size_t(t)].index);
}

// ---- Drawing ------------------------------------------------------------------------------------

void c_GUIB_TreeView::Render() {
  if (!m_Surface) {
    Invalidate(&m_Rect);
    return;
  }
  const c_GUIB_iCaptionFont font(this);
  // The bitmap is only rebuilt while measuring, so a changed view height has to ask for it.
  if (m_Content && m_Content->GetHeight() != m_Rect.bottom) m_Layout = true;
  // A bar that comes or goes changes the room of the other: until nothing changes (two bars at
  // most, so a few rounds).
  for (int round = 0; round < 4 && iLayoutBars(iMetrics(font.Get())); ++round) {
  }
  // Cleared only after the last round, since iLayoutBars measures only while it is set.
  m_Layout = false;
  const Metrics m = iMetrics(font.Get());
  const int32_t w = m_Rect.right, h = m_Rect.bottom;
  const int32_t u = GUIB_iProperty(m_Environment, GUIB_EP_ELEMENT_SIZE);
  const int32_t barsRight = m_VBar ? w - u : w, barsBottom = m_HBar ? h - u : h;
  if (m_VBar) {
    m_VBar->SetPosition(w - u, 0);
    m_VBar->SetSize(u, barsBottom);
    GUIB_iFill(m_Surface, w - u, 0, w, barsBottom, 0);
  }
  if (m_HBar) {
    m_HBar->SetPosition(0, h - u);
    m_HBar->SetSize(barsRight, u);
    GUIB_iFill(m_Surface, 0, h - u, barsRight, h, 0);
  }
  if (m_VBar && m_HBar) GUIB_iFill(m_Surface, w - u, h - u, w, h, m_BgColour[GUIB_COL_NORMAL]);

  const bool hasNodes = m_Root && m_Root->GetCount() && m_Content;
  if (!hasNodes) GUIB_iFill(m_Surface, 0, 0, barsRight, barsBottom, m_BgColour[GUIB_COL_NORMAL]);
  if (m_Look & GUIB_LOOK_FRAME) GUIB_iDrawFrame(m_Surface, GUIB_Rect{0, 0, barsRight, barsBottom}, m_BgColour[GUIB_COL_FRAME]);
  if (hasNodes) {
    GUIB_iFill(m_Content, 0, 0, m_Content->GetWidth(), m_Content->GetHeight(), m_BgColour[GUIB_COL_NORMAL]);
    int32_t y = m_TopMargin + m_YOffset;
    iWalk(Walk::Draw, m_Root.get(), m_LeftMargin + m.indent, &y, m, nullptr);
    // Only the inner area is copied, which leaves the frame drawn above intact. m_XOffset is the
    // negated bar value, so negating it again gives the first column shown.
    m_Content->BlitTo(m_Surface, m.inner.left, m.inner.top, -m_XOffset, 0, m.inner.right - m.inner.left,
                      m.inner.bottom - m.inner.top);
  }
  Invalidate(&m_Rect);
}
