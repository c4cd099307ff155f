// The contrast of the texts a widget tree shows, measured in its composed picture: for every
// shown widget that draws text, the pixels of its picture that carry its text colour are its
// glyphs' ink; each glyph's background is what its picture shows around it, two to three pixels
// away from any ink. The contrast is WCAG's ratio of relative luminances.
#pragma once

#include <string>
#include <vector>

#include "guib/graphics/guib_bitmap.h"
#include "guib/widgets/guib_window.h"

namespace apptest {

struct TextContrast {
  std::string what;       // the widget's class and text, for messages
  GUIB_Colour ink = 0;    // the colour its text is drawn in now
  bool dim = false;       // a disabled widget drawn in a darker colour than its normal one
  bool shown = true;      // always drawn (a caption, a bar's percentage); false for a colour
                          // only some rows take (a selected row)
  int wanted = 1;         // glyphs it shows at least when drawn in its colour
  int glyphs = 0;         // glyphs found in the picture
  double lowest = 0;      // the lowest contrast of a glyph to its background (0 without glyphs)
  double quartile = 0;    // the contrast that three quarters of its glyphs reach
};

// WCAG 2 contrast ratio of two colours (alpha ignored), 1 to 21.
double ContrastRatio(GUIB_Colour a, GUIB_Colour b);

// Every shown text of the tree below root (of its open modal box alone, when one is open);
// picture is root's composed surface.
std::vector<TextContrast> MeasureTexts(c_GUIB_Window* root, const c_GUIB_Bitmap& picture);

}  // namespace apptest
