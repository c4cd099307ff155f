// GUI library: the scroll bar, a slider with arrows at both ends and a proportional thumb, drawn
// as a track with the thumb on it.
#pragma once

#include "guib/widgets/guib_slider.h"

class c_GUIB_ScrollBar : public c_GUIB_Slider {
 public:
  // Horizontal when lower than wide, else vertical; range 0 to 99, page 10, value 0.
  explicit c_GUIB_ScrollBar(const GUIB_WindowParams* params);

  void Render() override;
};
