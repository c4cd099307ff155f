// GUI library: the check box, a small square with a caption beside it. A click on the box or the
// caption toggles the cross and tells the handlers the new value.
#pragma once

#include <cstdint>

#include "guib/widgets/guib_window.h"

// Layout bits.
inline constexpr uint32_t GUIB_CL_BOX_RIGHT = 0x02;   // box on the right, caption right-aligned before it
inline constexpr uint32_t GUIB_CL_BOX_VCENTRE = 0x20; // box centred vertically, else on the first line
inline constexpr uint32_t GUIB_CL_DEFAULT = 0x21;

// Values.
inline constexpr int32_t GUIB_CV_CLEAR = 0;
inline constexpr int32_t GUIB_CV_CHECKED = 1;  // the cross is drawn
inline constexpr int32_t GUIB_CV_THIRD = 2;    // a third state, drawn as clear

// Notification: param1 the new value, param2 0.
inline constexpr int GUIB_CB_CHANGED = 0x201;

class c_GUIB_CheckBox : public c_GUIB_Window {
 public:
  explicit c_GUIB_CheckBox(const GUIB_WindowParams* params);
  ~c_GUIB_CheckBox() override;

  void OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip) override;
  void Render() override;
  // Only the box and the caption take clicks.
  int HitTest(int32_t x, int32_t y) override;
  // Space toggles a focused check box as a click does.
  int OnMessage(int code, uintptr_t param1, uintptr_t param2) override;
  // Around the caption.
  void GetFocusRect(GUIB_Rect* out) const override;

  // Sets the caption and lays box and caption out for the current size and layout.
  void SetCheckText(const W_WChar* text);
  // Values above 2 are ignored.
  void SetValue(int32_t value);
  void SetLayout(uint32_t layout) { m_Layout = layout; }
  const GUIB_Rect& GetTextRect() const { return m_TextRect; }
  const GUIB_Rect& GetBoxRect() const { return m_BoxRect; }

 private:
  void iLayout();
  void iToggle();

  int32_t m_Pressed = 0;
  uint32_t m_Layout = GUIB_CL_DEFAULT;
  int32_t m_Value = GUIB_CV_CLEAR;
  GUIB_Rect m_TextRect{};
  GUIB_Rect m_BoxRect{};
  c_GUIB_Font* m_Font = nullptr;
};
