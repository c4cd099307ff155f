// What both host window tests (Win32 under Wine, X11 natively) share: the scene, the table of
// real input cases driven through xdotool with the GUI events each must produce, and the PPM
// reader for the window's screenshot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "guib/widgets/guib_messagebox.h"
#include "tests/guib/widget_fixture.h"

namespace hostcases {

inline constexpr const char* kClass = "KV_Inst_WND_Class";

// The scene the cases are written for: "back" fills the host, "left" at (40, 30) 200 x 120,
// "right" at (300, 100) 250 x 150 with the keyboard focus.
struct Scene {
  widgettest::Probe* back;
  widgettest::Probe* left;
  widgettest::Probe* right;
};

// One step of input. Positions are client coordinates.
struct Step {
  enum Kind { kMove, kClick, kDoubleClick, kKey, kFocus } kind;
  int x = 0, y = 0;          // kMove
  int button = 0;            // kClick, kDoubleClick (X button numbers: 4 and 5 turn the wheel)
  std::string keys;          // kKey: xdotool key names, blank separated ("shift+a Return")
};

struct Case {
  std::string name;
  std::vector<Step> steps;
  // The lines the probes log, without pointer moves, entering and leaving: those depend on
  // where the real pointer was before.
  widgettest::Log expected;
};

const std::vector<Case>& InputCases();

// The xdotool arguments of a step, for a window whose client area starts at (originX, originY)
// on the screen and whose X window id is windowId.
std::vector<std::string> ToolArgs(const Step& step, int originX, int originY, const std::string& windowId);

// The log without the pointer lines.
widgettest::Log WithoutPointer(const widgettest::Log& log);

// A Yes/No message box on the host that writes its answer to *answer; the host point in the
// middle of its Yes button goes to yesX, yesY.
c_GUIB_MessageBox* OpenYesNoBox(c_GUIB_Window* host, uint32_t* answer, int32_t* yesX, int32_t* yesY);

// A binary PPM (P6) as ImageMagick's import writes it.
struct Picture {
  int width = 0, height = 0;
  std::string rgb;
  uint32_t At(int x, int y) const;
};
bool ParsePpm(const std::string& bytes, Picture* out);

// Pixels of the client area (at dx, dy in the picture) that differ from the surface shown at a
// scale (each surface pixel a square of scale x scale); -1 when the picture does not hold the
// client area.
int CountDifferences(const Picture& shot, int dx, int dy, const c_GUIB_Bitmap* surface, int scale = 1);

}  // namespace hostcases
