// The Windows test build has no PNG writer: its pixel comparisons run on the surface in memory.
#include "tests/guib/widget_fixture.h"

namespace widgettest {

void HostTest::SaveSurface(const std::string&) const {}

}  // namespace widgettest
