// Where a widget stands in its window: the sum of its own and its ancestors' positions, in the
// coordinates the host's mouse events take.
#pragma once

#include <cstdint>

#include "guib/widgets/guib_window.h"

namespace kvpages {

inline void RootPosition(const c_GUIB_Window* widget, int32_t* x, int32_t* y) {
  *x = *y = 0;
  for (const c_GUIB_Window* w = widget; w && w->GetParent(); w = w->GetParent()) {
    int32_t px = 0, py = 0;
    w->GetPosition(&px, &py);
    *x += px;
    *y += py;
  }
}

}  // namespace kvpages
