// GUI library: keyboard traversal. The tab stops of a part of the tree (a whole window, or a
// modal box), ordered by tab group and then in reading order (top to bottom, left to right),
// and the moves of Tab and Shift+Tab over them.
#pragma once

#include <vector>

#include "guib/widgets/guib_window.h"

// True when the widget can take the focus by key: a tab stop that is shown and enabled, and all
// its ancestors with it.
bool GUIB_TakesKeyFocus(const c_GUIB_Window* widget);
// The tab stops below scope (scope itself too) that take the focus by key, in traversal order.
std::vector<c_GUIB_Window*> GUIB_TabStops(c_GUIB_Window* scope);
// The first of them, or null.
c_GUIB_Window* GUIB_FirstTabStop(c_GUIB_Window* scope);
// The tab stop after `from` (before it with backwards), round at the ends; from the start (the
// end) when `from` is not one of them. Null when scope has none.
c_GUIB_Window* GUIB_NextTabStop(c_GUIB_Window* scope, const c_GUIB_Window* from, bool backwards);
// The position of the widget's top-left corner in its root's coordinates.
void GUIB_RootPosition(const c_GUIB_Window* widget, int32_t* x, int32_t* y);
