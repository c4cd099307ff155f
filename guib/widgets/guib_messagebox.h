// GUI library: the message box, a small modal dialog inside another widget: a title bar that
// drags it, a message and a row of standard buttons. The answer goes to the handler as
// GUIB_MB_RESULT, and the box then closes itself.
#pragma once

#include <cstdint>

#include "guib/widgets/guib_window.h"

class c_GUIB_Button;
class c_GUIB_Label;
class c_GUIB_Panel;
class c_GUIB_TitleBar;

// Button flags: the set of buttons, left to right in this order, and the answer.
inline constexpr uint32_t GUIB_MB_OK = 0x1;
inline constexpr uint32_t GUIB_MB_YES = 0x2;
inline constexpr uint32_t GUIB_MB_NO = 0x4;
inline constexpr uint32_t GUIB_MB_CANCEL = 0x8;
inline constexpr int GUIB_MB_BUTTONS = 4;

// Notification: param1 the answer's flag, param2 0. A box destroyed before it was answered (its
// owner went away) reports GUIB_MB_NONE once, so that nobody waits for it any longer.
inline constexpr int GUIB_MB_RESULT = 0x500000;
inline constexpr uint32_t GUIB_MB_NONE = 0;

class c_GUIB_MessageBox : public c_GUIB_Window {
 public:
  // The box is params->width x params->height; it draws nothing of its own.
  explicit c_GUIB_MessageBox(const GUIB_WindowParams* params);
  ~c_GUIB_MessageBox() override;

  // Enter or Space answer a box with one button; Escape answers Cancel, else No. Tab and
  // Shift+Tab move the focus over the buttons, where Enter and Space answer with the focused
  // one (and Escape still as above).
  int OnMessage(int code, uintptr_t param1, uintptr_t param2) override;
  // The focus to the button of a flag's slot (0 Ok, 1 Yes, 2 No, 3 Cancel), as Tab gives it:
  // Enter then answers with that button.
  void FocusButton(int slot);

  void SetTitle(const W_WChar* text);
  void SetMessage(const W_WChar* text);
  // Replaces the buttons; 0 means GUIB_MB_OK.
  void SetButtons(uint32_t flags);

  int32_t GetButtonCount() const { return m_ButtonCount; }
  // The button of a flag's slot (0 Ok, 1 Yes, 2 No, 3 Cancel), or null.
  c_GUIB_Button* GetButton(int slot) const { return slot >= 0 && slot < GUIB_MB_BUTTONS ? m_Buttons[slot] : nullptr; }
  c_GUIB_TitleBar* GetTitleBar() const { return m_TitleBar; }
  c_GUIB_Label* GetMessageLabel() const { return m_Message; }
  c_GUIB_Panel* GetBody() const { return m_Body; }

 private:
  static int iButtonHandler(c_GUIB_Window* sender, void* data, int code, uintptr_t, uintptr_t);
  // Reports the answer once and closes the box; later answers (a second key before the close
  // took effect) are ignored.
  void iAnswer(uint32_t flag);
  // The focused widget of the box's window, or null.
  c_GUIB_Window* iWindowFocus();
  // The widget that had the focus before the box took it gets it back.
  void iGiveFocusBack();

  c_GUIB_Panel* m_Body = nullptr;
  c_GUIB_Label* m_Message = nullptr;
  c_GUIB_TitleBar* m_TitleBar = nullptr;
  c_GUIB_Button* m_Buttons[GUIB_MB_BUTTONS] = {};
  int32_t m_ButtonCount = 0;
  int32_t m_ButtonWidth = 0;
  int32_t m_ButtonHeight = 0;
  int32_t m_Margin = 0;
  uint32_t m_ButtonFlags = 0;
  bool m_Answered = false;
  uint32_t m_FocusBefore = 0;  // its ID, so that a widget gone meanwhile is not reached
};

// Opens a message box centred in the parent, sized to its title, text and buttons (texts wider
// than the parent less two margins are wrapped). The handler, if any, gets the answer.
c_GUIB_MessageBox* GUIB_MessageBox(c_GUIB_Window* parent, const W_WChar* title, const W_WChar* text,
                                   uint32_t buttons, GUIB_Handler handler);
