// A user handler that notes the notifications of the widget classes, for the input tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "guib/widgets/guib_window.h"

namespace widgettest {

struct Notes {
  struct Line {
    c_GUIB_Window* sender;
    int code;
    int32_t param1;
  };
  std::vector<Line> lines;
  int answer = 0;

  static int Handler(c_GUIB_Window* widget, void* data, int code, uintptr_t param1, uintptr_t) {
    auto* self = static_cast<Notes*>(data);
    self->lines.push_back({widget, code, int32_t(param1)});
    return self->answer;
  }
  int Count(int code) const {
    int n = 0;
    for (const Line& l : lines) n += l.code == code;
    return n;
  }
  // The param1 of every note of the code, in order.
  std::vector<int32_t> Values(int code) const {
    std::vector<int32_t> values;
    for (const Line& l : lines)
      if (l.code == code) values.push_back(l.param1);
    return values;
  }
};

}  // namespace widgettest
