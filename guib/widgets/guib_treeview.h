// GUI library: the tree view. GUIB_TreeList is one level of a tree: text nodes kept in insertion
// order or sorted (by group, then by a text or number key), each of which can own a child list.
// c_GUIB_TreeView draws such a tree with folder icons and guide lines, expands and collapses
// nodes, keeps one selected node, scrolls with bars of its own where the tree does not fit, and
// is worked with the mouse and the cursor keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "guib/widgets/guib_window.h"

class c_GUIB_Font;
class c_GUIB_ScrollBar;
struct GUIB_TreeNode;

// Sort mode bits of a list.
inline constexpr uint32_t GUIB_TS_KEY_MASK = 0x07;    // which key is compared:
inline constexpr uint32_t GUIB_TS_KEY_TEXT = 1;       //   the key text
inline constexpr uint32_t GUIB_TS_DISPLAY_TEXT = 2;   //   the display text
inline constexpr uint32_t GUIB_TS_FLOAT = 3;          //   a float at data
inline constexpr uint32_t GUIB_TS_INT = 4;            //   a signed 32-bit number at data
inline constexpr uint32_t GUIB_TS_UINT = 5;           //   an unsigned 32-bit number at data
inline constexpr uint32_t GUIB_TS_SORTED = 0x08;      // else insertion order
inline constexpr uint32_t GUIB_TS_GROUP_FIRST = 0x10; // ascending group before the key
inline constexpr uint32_t GUIB_TS_CASE = 0x20;        // texts compared with regard to case

// Node flags.
inline constexpr uint32_t GUIB_TN_EXPANDED = 0x1;
inline constexpr uint32_t GUIB_TN_EXPANDABLE = 0x2;
inline constexpr uint32_t GUIB_TN_SELECTED = 0x4;
inline constexpr uint32_t GUIB_TN_NO_CHILDREN = 0x8;  // known to be empty: no expander icon
// Whether the node has children is not known yet: the view asks its handlers (GUIB_TV_PROBING)
// before the row is first shown or hit, so a folder of thousands opens at the cost of the rows seen.
inline constexpr uint32_t GUIB_TN_UNPROBED = 0x100;

// Notifications of the tree view; param1 points to a GUIB_TreeItem, param2 is 0.
inline constexpr int GUIB_TV_COLLAPSED = 0xB00;   // result -1
inline constexpr int GUIB_TV_EXPANDING = 0xB01;   // a handler fills the child list; result 1: empty
inline constexpr int GUIB_TV_DESELECTED = 0xB02;
inline constexpr int GUIB_TV_SELECTED = 0xB03;
inline constexpr int GUIB_TV_PROBING = 0xB04;     // a handler sets GUIB_TN_NO_CHILDREN when it has none

// Environment image keys of the icons.
inline constexpr int32_t GUIB_IMAGE_FOLDER_CLOSED = 24;
inline constexpr int32_t GUIB_IMAGE_FOLDER_OPEN = 25;
inline constexpr int32_t GUIB_IMAGE_FILE = 26;

class GUIB_TreeList;

// A node: the index-th of list in sorted order.
struct GUIB_TreeItem {
  GUIB_TreeList* list;
  uint32_t index;
  int32_t result;
};

class GUIB_TreeList {
 public:
  // An empty list below parentNode (null for a root); it inherits the user data of the list that
  // holds parentNode.
  GUIB_TreeList(GUIB_TreeNode* parentNode, int32_t bufferStep, int32_t indexStep, uint32_t sortMode);
  // Destroys every node and, with them, their child lists.
  ~GUIB_TreeList();
  GUIB_TreeList(const GUIB_TreeList&) = delete;
  GUIB_TreeList& operator=(const GUIB_TreeList&) = delete;

  // Inserts a node at its sorted place (after every node it is not smaller than, so equal keys
  // keep their insertion order); empty texts count as absent. Ancestors whose nodes are expanded
  // gain a row. Null when no memory is left.
  GUIB_TreeNode* AddNode(const W_WChar* displayText, const W_WChar* keyText, int32_t value, void* data,
                         int32_t group, uint32_t flags);
  // New steps and sort mode; recursive also sets them in every child list. The order of nodes
  // already in the list stays.
  void SetSortMode(int32_t bufferStep, int32_t indexStep, uint32_t sortMode, bool recursive);
  // The first node, depth first through expanded nodes, whose flags hold a bit of the mask;
  // list null when there is none.
  GUIB_TreeItem FindFlag(uint32_t mask);

  uint32_t GetCount() const { return uint32_t(m_Index.size()); }
  // The index-th node in sorted order, or null.
  GUIB_TreeNode* GetNode(uint32_t index) const { return index < m_Index.size() ? m_Index[index] : nullptr; }

  uint32_t sortMode = 0;
  int32_t bufferStep = 0;
  int32_t indexStep = 0;
  // Rows the list gives when shown: its nodes and the rows of its expanded descendants.
  int32_t visibleRows = 0;
  void* userData = nullptr;
  GUIB_TreeList* parentList = nullptr;
  GUIB_TreeNode* parentNode = nullptr;
  // The node the drawing walk is at (for the guide lines of the levels below).
  int32_t walkIndex = 0;

 private:
  // true when the new node goes before the existing one.
  bool iBefore(const GUIB_TreeNode& added, const GUIB_TreeNode& existing) const;

  // In insertion order; they own the nodes.
  std::vector<std::unique_ptr<GUIB_TreeNode>> m_Nodes;
  // The same nodes in sorted order.
  std::vector<GUIB_TreeNode*> m_Index;
};

struct GUIB_TreeNode {
  uint32_t flags = 0;
  int32_t group = 0;
  uint32_t order = 0;     // the list's count at insertion
  uint32_t position = 0;  // index in the list's sorted order
  std::u16string keyText;      // the name a path is built from (for folders)
  std::u16string displayText;  // the text shown
  int32_t value = 0;
  void* data = nullptr;
  std::unique_ptr<GUIB_TreeList> children;  // made at the first expansion
  GUIB_TreeList* list = nullptr;

  // Null for an absent (empty) text.
  const W_WChar* Key() const { return keyText.empty() ? nullptr : keyText.c_str(); }
  const W_WChar* Display() const { return displayText.empty() ? nullptr : displayText.c_str(); }
};

class c_GUIB_TreeView : public c_GUIB_Window {
 public:
  explicit c_GUIB_TreeView(const GUIB_WindowParams* params);
  ~c_GUIB_TreeView() override;

  void OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip) override;
  void Render() override;
  // The cursor keys move the selection over the shown rows; Left and Right close and open.
  int OnMessage(int code, uintptr_t param1, uintptr_t param2) override;
  // The area of the rows, within the frame and left of and above the bars.
  void GetFocusRect(GUIB_Rect* out) const override;

  // A new, empty root list (the old tree is destroyed).
  void InitTree(int32_t bufferStep, int32_t indexStep, uint32_t sortMode, void* userData);
  // Adds to list, or to the root list when null. Null when there is no list or no memory.
  GUIB_TreeNode* AddTreeNode(GUIB_TreeList* list, const W_WChar* displayText, const W_WChar* keyText,
                             int32_t value, void* data, int32_t group, uint32_t flags);
  // Destroys the whole tree; nothing is selected afterwards.
  void ClearTree();
  GUIB_TreeList* GetTree() const { return m_Root.get(); }
  // Measures the rows again at the next drawing (after a change of font or icons).
  void RequestLayout() {
    m_Layout = true;
    MarkDirty();
  }

  // Expands a collapsed node or collapses an expanded one (expandable nodes only).
  void Toggle(GUIB_TreeList* list, uint32_t index);
  // The selected node; list null when nothing is selected.
  GUIB_TreeItem GetSelection() const { return GUIB_TreeItem{m_SelList, m_SelIndex, 0}; }
  // Makes the node the selection (null list: none) with the notifications, and scrolls it into
  // view.
  void Select(GUIB_TreeList* list, uint32_t index);

  // The content's offset in the view: 0 or negative.
  int32_t GetXOffset() const { return m_XOffset; }
  int32_t GetYOffset() const { return m_YOffset; }
  c_GUIB_ScrollBar* GetVerticalBar() const { return m_VBar; }
  c_GUIB_ScrollBar* GetHorizontalBar() const { return m_HBar; }
  // The height of one row for the current font and icons.
  int32_t GetRowHeight() const;

 private:
  struct Metrics;
  enum class Walk { Draw, Hit, Measure };

  Metrics iMetrics(c_GUIB_Font* font) const;
  GUIB_Rect iInner() const;
  // One pass over list at x; true when a hit ended it.
  bool iWalk(Walk mode, GUIB_TreeList* list, int32_t x, int32_t* y, const Metrics& m, int32_t* widest);
  void iDrawRow(const GUIB_TreeNode& node, const GUIB_Rect& text, int32_t x, int32_t c, const Metrics& m);
  void iDrawGuides(const GUIB_TreeList* list, uint32_t i, int32_t x, int32_t c, const Metrics& m);
  void iExpand(GUIB_TreeList* list, uint32_t index);
  void iCollapse(GUIB_TreeList* list, uint32_t index);
  void iNotify(int code, GUIB_TreeList* list, uint32_t index, int32_t result = 0);
  void iProbe(GUIB_TreeList* list, uint32_t index);
  // Bars for the current content; true when one came or went.
  bool iLayoutBars(const Metrics& m);
  c_GUIB_ScrollBar* iPlaceBar(c_GUIB_ScrollBar* bar, bool wanted, bool vertical, float max, float page,
                              float step);
  static int iScrollHandler(c_GUIB_Window* bar, void* data, int code, uintptr_t param1, uintptr_t);
  void iSetYFromBar();
  // The rows shown, top to bottom.
  std::vector<GUIB_TreeItem> iShownRows() const;
  void iKey(uint32_t key);
  void iScrollIntoView(const GUIB_TreeItem& item);

  c_GUIB_ScrollBar* m_VBar = nullptr;
  c_GUIB_ScrollBar* m_HBar = nullptr;
  std::unique_ptr<GUIB_TreeList> m_Root;
  int32_t m_YOffset = 0;
  int32_t m_XOffset = 0;
  bool m_Layout = false;
  int32_t m_LeftMargin = 4;
  int32_t m_TopMargin = 4;
  int32_t m_Hit = 0;
  c_GUIB_Bitmap* m_Icons[3] = {};
  uint32_t m_SelIndex = 0;
  GUIB_TreeList* m_SelList = nullptr;
  c_GUIB_Bitmap* m_Content = nullptr;
  int32_t m_ContentHeight = 0;
  int32_t m_ContentWidth = 0;
  int32_t m_ClickX = 0;
  int32_t m_ClickY = 0;
};
