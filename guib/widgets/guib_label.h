// GUI library: the label, a caption on a filled background, optionally framed; aligned by the
// widget's text format, or wrapped with an ellipsis. It does not react to input.
#pragma once

#include "guib/widgets/guib_window.h"

class c_GUIB_Label : public c_GUIB_Window {
 public:
  explicit c_GUIB_Label(const GUIB_WindowParams* params);

  void Render() override;
};
