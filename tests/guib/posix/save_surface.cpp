// Native builds write what a failing widget test saw as a PNG beside the test's output.
#include <cstdio>

#include "guib/graphics/guib_png.h"
#include "tests/guib/widget_fixture.h"

namespace widgettest {

void HostTest::SaveSurface(const std::string& label) const {
  const std::string path = label + ".png";
  if (GUIB_WriteBitmapPng(path.c_str(), host->GetComposedSurface(), 0))
    std::fprintf(stderr, "composed surface written to %s\n", path.c_str());
}

}  // namespace widgettest
