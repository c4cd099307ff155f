// GUI library: the slider, base of the scroll bar. It holds a value within a range, a page (the
// visible part, in value units) and a line step, lays out its two arrow buttons and its track,
// sizes the thumb in proportion to the page, and moves the value by arrows, wheel, track clicks
// and thumb dragging, telling its handlers of every change.
#pragma once

#include <cstdint>

#include "guib/widgets/guib_window.h"

class c_GUIB_Button;

// Kind bits.
inline constexpr uint32_t GUIB_SK_HORIZONTAL = 0x1;
inline constexpr uint32_t GUIB_SK_VERTICAL = 0x2;
inline constexpr uint32_t GUIB_SK_NO_ARROWS = 0x4;

// The slider mode of scroll bars: the thumb's length shows the page; notifications below.
inline constexpr int32_t GUIB_SM_SCROLL = 2;

// Notifications to the handlers: param1 is the value truncated to an integer, param2 0.
inline constexpr int GUIB_SB_CHANGED = 0x401;   // arrow, track click, wheel, end of a drag
inline constexpr int GUIB_SB_TRACKING = 0x402;  // the value changed while the thumb is dragged

// The settings record of SetScrollInfo and GetScrollInfo.
struct GUIB_ScrollInfo {
  float min;
  float max;     // end of the range: the value goes up to max - page
  float value;
  float page;
  float lineStep;
  int32_t orientation;  // 1 horizontal, 2 vertical; 0 keeps the current one
};

class c_GUIB_Slider : public c_GUIB_Window {
 public:
  ~c_GUIB_Slider() override;

  // A new size lays the arrows and the thumb out again.
  void SetSize(int32_t width, int32_t height) override;
  void OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip) override;
  // A focused slider moves by keys: the arrows by a line, Page Up and Down by a page, Home and
  // End to the ends of the range.
  int OnMessage(int code, uintptr_t param1, uintptr_t param2) override;

  // W_ERR_PARAM (nothing changed) when min > max. The value is kept within min .. max - page.
  W_Result SetScrollInfo(const GUIB_ScrollInfo* info);
  void GetScrollInfo(GUIB_ScrollInfo* out) const;

  uint32_t GetKind() const { return m_Kind; }
  c_GUIB_Button* GetFirstArrow() const { return m_FirstArrow; }
  c_GUIB_Button* GetSecondArrow() const { return m_SecondArrow; }
  // Pixels along the bar: the track starts after the first arrow; the thumb lies within it.
  int32_t GetTrackStart() const { return m_TrackStart; }
  int32_t GetTrackLength() const { return m_TrackLength; }
  int32_t GetThumbPos() const { return m_ThumbPos; }
  int32_t GetThumbLength() const { return m_ThumbLength; }
  int IsDragging() const { return m_Dragging; }
  int IsThumbHovered() const { return m_ThumbHover; }

 protected:
  // A slider is only made as the base of a scroll bar, which finishes the set-up.
  explicit c_GUIB_Slider(const GUIB_WindowParams* params);

  // Arrows, track and thumb for the current size, kind and settings.
  void iLayout();

  c_GUIB_Button* m_FirstArrow = nullptr;
  c_GUIB_Button* m_SecondArrow = nullptr;
  float m_Min = 0.0f;
  float m_Max = 99.0f;
  float m_Value = 0.0f;
  float m_LineStep = 1.0f;
  float m_Page = 0.0f;
  int32_t m_ArrowSize = 0;
  int32_t m_TrackStart = 0;
  int32_t m_TrackLength = 0;
  int32_t m_ThumbLength = 0;
  int32_t m_ThumbPos = 0;
  int32_t m_DragOffset = 0;
  int32_t m_Mode = GUIB_SM_SCROLL;
  uint32_t m_Kind = 0;
  int32_t m_ThumbHover = 0;
  int32_t m_Dragging = 0;
  int32_t m_ReloadImages = 1;

 private:
  static int iArrowHandler(c_GUIB_Window* arrow, void* data, int code, uintptr_t, uintptr_t);
  int32_t iElementSize() const;
  void iPlaceArrow(c_GUIB_Button** arrow, int32_t x, int32_t y, int32_t w, int32_t h);
  void iLoadArrowImages();
  void iDropArrows();
  void iUpdateThumbPos();
  // The value from a thumb position in pixels; true when the value changed.
  bool iSetThumbPos(int32_t position);
  // A changed value: thumb, drawing and the handlers.
  void iValueChanged();
  // The value moved to `value`, kept within the range; the handlers hear of a change.
  void iMoveTo(float value);
  bool iKey(uint32_t key);
  void iNotify(int code);
};
