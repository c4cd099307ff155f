// GUI library: the title bar, a caption strip that moves its parent when dragged.
#pragma once

#include <cstdint>

#include "guib/widgets/guib_window.h"

class c_GUIB_TitleBar : public c_GUIB_Window {
 public:
  explicit c_GUIB_TitleBar(const GUIB_WindowParams* params);

  void OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip) override;
  void Render() override;
  // A drag in progress ends with a lost capture.
  int OnMessage(int code, uintptr_t param1, uintptr_t param2) override;

  int IsDragging() const { return m_Dragging; }

 private:
  int32_t m_Dragging = 0;
  int32_t m_DragStart[2] = {};    // root coordinates of the press
  int32_t m_ParentStart[2] = {};  // the parent's position at the press
};
