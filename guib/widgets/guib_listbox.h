// GUI library: the list box, a vertical list of text items with a selection and marks. It shows
// a vertical scroll bar only when the items do not fit, and is operated with clicks (Ctrl- and
// Shift-clicks), drags, the wheel, double clicks and the cursor keys.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "guib/widgets/guib_window.h"

class c_GUIB_Font;
class c_GUIB_ScrollBar;

// The selection index when nothing is selected (a Ctrl-click can clear the selection). Every
// getter that takes an index answers -1 for it.
inline constexpr uint32_t GUIB_LB_NONE = 0xEEEEEEEE;
// SetMark index that stands for every item.
inline constexpr uint32_t GUIB_LB_ALL = 0xFFFFFFFF;

// Selection modes (low 16 bits of the style).
inline constexpr uint32_t GUIB_LS_MULTIPLE = 0;  // items carry marks; ranges allowed
inline constexpr uint32_t GUIB_LS_SINGLE = 1;    // only the selection; marks are left alone
inline constexpr uint32_t GUIB_LS_NO_RANGE = 2;  // marks, but no MarkRange

// look bit 30: a line under every item.
inline constexpr uint32_t GUIB_LOOK_ROW_LINES = 0x40000000;

// Notifications. param2 of the first two: 1 mouse, 2 keyboard.
inline constexpr int GUIB_LB_SELECTED = 0x501;   // param1 the new selection
inline constexpr int GUIB_LB_SELECTING = 0x502;  // param1 the current selection; non-zero cancels
inline constexpr int GUIB_LB_ACTIVATED = 0x503;  // param1 the selection, double-clicked
inline constexpr uintptr_t GUIB_LB_BY_MOUSE = 1;
inline constexpr uintptr_t GUIB_LB_BY_KEYBOARD = 2;

class c_GUIB_ListBox : public c_GUIB_Window {
 public:
  explicit c_GUIB_ListBox(const GUIB_WindowParams* params);
  ~c_GUIB_ListBox() override;

  void SetSize(int32_t width, int32_t height) override;
  void OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip) override;
  void Render() override;
  int OnMessage(int code, uintptr_t param1, uintptr_t param2) override;

  // The new item's index, or -1 when no memory is left.
  int32_t AddItem(const char* text);
  int32_t AddItem(const c_GUIB_String* text);
  // Old value, or -1 for an index out of range.
  int32_t SetItemData(uint32_t index, int32_t value);
  int32_t GetItemData(uint32_t index) const;
  int32_t GetItemHeight(uint32_t index) const;
  int32_t SetItemHeight(uint32_t index, int32_t height);
  const W_WChar* GetItemText(uint32_t index) const;

  uint32_t GetCount() const { return uint32_t(m_Items.size()); }
  // GUIB_LB_NONE when nothing is selected.
  uint32_t GetSelection() const { return m_Selection; }
  uint32_t GetTop() const { return m_Top; }
  uint32_t SetTop(uint32_t index);
  void SetStyle(uint32_t style) { m_Style = style; }

  // Selects (on) or deselects the item and scrolls it into view; GUIB_LB_NONE clears every mark
  // and the selection. The previous selection, or -1 for an index out of range.
  int64_t Select(uint32_t index, int on);
  // 1, 0, or -1 for an index out of range.
  int32_t IsMarked(uint32_t index) const;
  // The previous mark, or -1 (out of range, or single selection); GUIB_LB_ALL gives GUIB_LB_NONE.
  int64_t SetMark(uint32_t index, int on);
  // The number of items of the range less one, or -1 (out of range, or a mode without ranges).
  int32_t MarkRange(uint32_t a, uint32_t b, int on);
  // Takes over one reference of the caller's font; every item gets its line height. -1 for null.
  int32_t SetItemFont(c_GUIB_Font* font);
  void ShowBar(int on);
  int IsBarShown() const { return m_BarShown; }
  c_GUIB_ScrollBar* GetBar() const { return m_Bar; }
  // The item under a local point, or GUIB_LB_NONE.
  uint32_t ItemAt(int32_t x, int32_t y) const;

 private:
  struct Item {
    uint32_t flags = 0;
    int32_t data = 0;
    std::vector<W_WChar> text;  // with its terminator
    int32_t height = 0;
    GUIB_Colour colour = 0;
  };

  static int iScrollHandler(c_GUIB_Window* bar, void* data, int code, uintptr_t param1, uintptr_t);
  int32_t iAdd(std::vector<W_WChar> text);
  int32_t iVisibleRows() const;
  int32_t iPage() const;
  // The bar's range for the current items and rows, and its value from the top item.
  void iUpdateBar(bool setRange);
  // -1 for none, so that arithmetic on it reads as "before the first item".
  int64_t iSelectionIndex() const { return m_Selection == GUIB_LB_NONE ? -1 : int64_t(m_Selection); }
  uint32_t iKeyState();
  int iAsk(uintptr_t how) { return CallHandlers(GUIB_LB_SELECTING, m_Selection, how); }
  void iMouseDown(uint32_t item, uint32_t keys);
  void iMouseDrag(uint32_t item, uint32_t keys);
  void iWheel(int32_t steps);
  void iKey(uint32_t keyCode);
  void iDrawItems(int32_t w, int32_t h, int32_t r);

  uint32_t m_Style = GUIB_LS_MULTIPLE;
  uint32_t m_Selection = GUIB_LB_NONE;
  int32_t m_Anchor = 0;
  int32_t m_RangeState = 1;
  uint32_t m_Top = 0;
  int32_t m_BarShown = 0;
  c_GUIB_Font* m_Font = nullptr;
  std::vector<Item> m_Items;
  c_GUIB_ScrollBar* m_Bar = nullptr;
  int32_t m_ElementSize = 16;
};
