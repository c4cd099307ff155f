// Keyboard traversal: the tab stops of a subtree in their order, and the next one from a widget.
#include "guib/widgets/guib_focus.h"

#include <algorithm>

namespace {

struct Stop {
  c_GUIB_Window* widget;
  int32_t group, top, left;
};

// A widget without a group of its own is in its nearest ancestor's.
int32_t iGroup(const c_GUIB_Window* widget) {
  for (const c_GUIB_Window* w = widget; w; w = w->GetParent())
    if (w->GetTabGroup() != 0) return w->GetTabGroup();
  return 0;
}

// Shown and enabled, and so are all its ancestors (true for none).
bool iOpen(const c_GUIB_Window* widget) {
  for (const c_GUIB_Window* w = widget; w; w = w->GetParent())
    if (!(w->GetFlags() & GUIB_WF_VISIBLE) || (w->GetFlags() & GUIB_WF_DISABLED)) return false;
  return true;
}

void iCollect(c_GUIB_Window* widget, std::vector<Stop>* out) {
  const uint32_t flags = widget->GetFlags();
  if (!(flags & GUIB_WF_VISIBLE) || (flags & GUIB_WF_DISABLED)) return;
  if (widget->IsTabStop()) {
    Stop stop{widget, iGroup(widget), 0, 0};
    GUIB_RootPosition(widget, &stop.left, &stop.top);
    out->push_back(stop);
  }
  for (const W_ListNode* n = widget->GetChildren() ? widget->GetChildren()->head : nullptr; n; n = n->next)
    iCollect(reinterpret_cast<c_GUIB_Window*>(n->key), out);
}

}  // namespace

void GUIB_RootPosition(const c_GUIB_Window* widget, int32_t* x, int32_t* y) {
  *x = *y = 0;
  for (const c_GUIB_Window* w = widget; w && w->GetParent(); w = w->GetParent()) {
    int32_t px = 0, py = 0;
    w->GetPosition(&px, &py);
    *x += px;
    *y += py;
  }
}

bool GUIB_TakesKeyFocus(const c_GUIB_Window* widget) { return widget && widget->IsTabStop() && iOpen(widget); }

std::vector<c_GUIB_Window*> GUIB_TabStops(c_GUIB_Window* scope) {
  std::vector<Stop> stops;
  if (scope && iOpen(scope->GetParent())) iCollect(scope, &stops);
  // The children list runs front to back; the stable sort keeps that order for equal places.
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.top != b.top) return a.top < b.top;
    return a.left < b.left;
  });
  std::vector<c_GUIB_Window*> widgets;
  widgets.reserve(stops.size());
  for (const Stop& s : stops) widgets.push_back(s.widget);
  return widgets;
}

c_GUIB_Window* GUIB_FirstTabStop(c_GUIB_Window* scope) {
  const std::vector<c_GUIB_Window*> stops = GUIB_TabStops(scope);
  return stops.empty() ? nullptr : stops.front();
}

c_GUIB_Window* GUIB_NextTabStop(c_GUIB_Window* scope, const c_GUIB_Window* from, bool backwards) {
  const std::vector<c_GUIB_Window*> stops = GUIB_TabStops(scope);
  if (stops.empty()) return nullptr;
  const auto at = std::find(stops.begin(), stops.end(), from);
  const size_t n = stops.size();
  if (at == stops.end()) return backwards ? stops.back() : stops.front();
  const size_t i = size_t(at - stops.begin());
  return stops[backwards ? (i + n - 1) % n : (i + 1) % n];
}
