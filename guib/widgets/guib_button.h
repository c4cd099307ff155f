// GUI library: the push button. A face whose colour follows the state (normal, under the mouse,
// pressed, disabled), an optional caption with an icon to its left, optional state pictures
// instead of the face and an optional hit mask. It tells its handlers about clicks, and with
// GUIB_BO_PRESS it clicks on the press and repeats while held (the scroll bar arrows).
#pragma once

#include <cstdint>

#include "guib/widgets/guib_window.h"

// Options (SetOptions). Bit 0x1 is the default and has no effect.
inline constexpr uint32_t GUIB_BO_DEFAULT = 0x1;
inline constexpr uint32_t GUIB_BO_CUT_CORNERS = 0x2;  // the four corner pixels are transparent
inline constexpr uint32_t GUIB_BO_PRESS = 0x4;        // click on the press, not on the release
// The second half of a double click is taken as nothing, so that a button whose next page puts
// another action under the pointer (Next, then Cancel) is not pressed twice by one double click.
inline constexpr uint32_t GUIB_BO_SINGLE_CLICKS = 0x8;

// State bits (GetState).
inline constexpr uint32_t GUIB_BS_ARMED = 0x1;     // a release now would click
inline constexpr uint32_t GUIB_BS_TRACKING = 0x2;  // the left button went down here and is held

// Notifications to the handlers (param1 and param2 are 0).
inline constexpr int GUIB_BN_CLICKED = 0x101;
inline constexpr int GUIB_BN_REPEAT = 0x102;  // held down, armed and under the mouse

// The state tables (pictures, icons) have an entry per colour table index.
inline constexpr uint32_t GUIB_BUTTON_STATES = GUIB_COLOURS;

class c_GUIB_Button : public c_GUIB_Window {
 public:
  explicit c_GUIB_Button(const GUIB_WindowParams* params);
  ~c_GUIB_Button() override;

  void OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip) override;
  void Render() override;
  int OnMessage(int code, uintptr_t param1, uintptr_t param2) override;
  // Outside the rectangle, or where the mask is dark, the click passes to what lies behind.
  int HitTest(int32_t x, int32_t y) override;

  // The icon drawn left of the caption in the states that use the index (the colour table's
  // roles: 0 normal, 4 under the mouse, 6 disabled, 7 pressed). Null clears it.
  // W_ERR_BADCODE for an index above 8.
  W_Result SetIcon(c_GUIB_Bitmap* icon, uint32_t index);
  // A picture drawn centred instead of the face in the states that use the index.
  W_Result SetImage(c_GUIB_Bitmap* image, uint32_t index);
  // Without a reference; null for an empty entry or a bad index.
  c_GUIB_Bitmap* GetIcon(uint32_t index) const { return index < GUIB_BUTTON_STATES ? m_Icons[index] : nullptr; }
  // Pixels whose red + green + blue is below 32 are not part of the button. Null clears it.
  void SetMask(c_GUIB_Bitmap* mask);
  void SetOptions(uint32_t options);
  uint32_t GetOptions() const { return m_Options; }
  uint32_t GetState() const { return m_State; }
  // Clicks as a press and release of the left button over it would: what Enter and Space do
  // to a focused button, and a program's default button.
  void Click() { iClick(); }

 private:
  // The colour table index of the face, the caption and the picture and icon tables.
  struct Look {
    uint32_t face;
    uint32_t text;
    uint32_t picture;
  };
  Look iCurrentLook() const;
  void iClick();
  static W_Result iStore(c_GUIB_Bitmap** slot, c_GUIB_Bitmap* bitmap);

  c_GUIB_Bitmap* m_Images[GUIB_BUTTON_STATES] = {};
  c_GUIB_Bitmap* m_Icons[GUIB_BUTTON_STATES] = {};
  c_GUIB_Bitmap* m_Mask = nullptr;
  uint32_t m_State = 0;
  uint32_t m_RepeatAt = 0;
  uint32_t m_Options = GUIB_BO_DEFAULT;
};
