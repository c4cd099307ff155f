// GUI library: the progress bar, a position between min and max shown as a filled part of a bar
// with the percentage written in its middle.
#pragma once

#include <cstdint>

#include "guib/widgets/guib_window.h"

// SetProgress flag: change the numbers without marking the bar dirty (the caller redraws later).
inline constexpr uint32_t GUIB_PB_NO_REDRAW = 0x8000;

class c_GUIB_ProgressBar : public c_GUIB_Window {
 public:
  explicit c_GUIB_ProgressBar(const GUIB_WindowParams* params);

  void Render() override;

  // pos is limited to min .. max; the same position as now changes nothing.
  void SetProgress(int32_t pos, uint32_t flags);
  int32_t GetPos() const { return m_Pos; }
  int32_t GetPercent() const { return m_Percent; }
  // Filled length in pixels.
  int32_t GetFilled() const { return m_Filled; }
  // Five characters: the percentage right-aligned in three, a space and "%".
  const char* GetPercentText() const { return m_Text; }

 private:
  void iBuildText();

  int32_t m_Min = 0;
  int32_t m_Max = 100;
  int32_t m_Range = 100;
  int32_t m_Pos = 0;
  int32_t m_Percent = 0;
  int32_t m_Filled = 0;
  char m_Text[8] = "  0 %";
  uint32_t m_Style = 0;  // horizontal, filled from the left, text shown: the only style
};
