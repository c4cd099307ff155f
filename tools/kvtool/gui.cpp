// kvtool gui: pictures of the GUI library's widgets.
//   gui gallery OUT.png   every look and state of the widget classes,
//                         drawn with the library's default font, one row of scenes per class
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "guib/graphics/guib_png.h"
#include "guib/widgets/guib_environment.h"
#include "tools/gallery/widget_scenes.h"
#include "tools/kvtool/commands.h"
#include "tools/kvtool/tool_io.h"

namespace {

constexpr int32_t kSheetWidth = 640;
constexpr int32_t kMargin = 8;
constexpr int32_t kGap = 12;
constexpr GUIB_Colour kBackground = 0xFF2B3318;
constexpr GUIB_Colour kTitle = 0xFFD8D8B8;
constexpr GUIB_Colour kHeading = 0xFFFFFFFF;

// Measures by letting the font fill in a rectangle; without a font the width is 0, so a cell is
// then as wide as its scene.
int TextWidth(c_GUIB_Font* font, const char* text) {
  GUIB_Rect r{0, 0, 0, 0};
  if (font) font->GetTextRectA(text, &r, 0);
  return r.right - r.left;
}

struct Cell {
  const kvscenes::Scene* scene;
  c_GUIB_Bitmap* picture;
  int32_t x, y;
};

struct Heading {
  const char* text;
  int32_t y;
};

// Works in two passes, because the sheet's height is known only once the last row is placed. The
// first pass renders each scene and records where it goes; the second draws headings, pictures and
// titles onto the finished sheet. Without a default font the pictures are still drawn, just
// without text.
int Gallery(const kvtool::Args& args) {
  const char* out = args.Operand(0).c_str();
  c_GUIB_Environment* env = nullptr;
  if (GUIB_Init(nullptr, &env) != 0 || !env) {
    return args.Fail("the GUI library did not start");
  }
  kvscenes::PrepareEnvironment(env);
  uintptr_t fontValue = 0;
  c_GUIB_Font* font = env->GetProperty(GUIB_EP_FONT_DEFAULT, &fontValue) == W_OK
                          ? reinterpret_cast<c_GUIB_Font*>(fontValue)
                          : nullptr;
  int32_t line = 0, ascent = 0;
  if (font) font->GetMetrics(&line, &ascent);

  // Lay the scenes out in rows under a heading per class.
  int count = 0;
  const kvscenes::Scene* scenes = kvscenes::Scenes(&count);
  std::vector<Cell> cells;
  std::vector<Heading> headings;
  int32_t x = kMargin, y = kMargin, rowHeight = 0;
  const char* group = nullptr;
  for (int i = 0; i < count; ++i) {
    const kvscenes::Scene& scene = scenes[i];
    const int32_t w = std::max(scene.width, TextWidth(font, scene.title));
    const int32_t h = scene.height + 2 + line;
    const bool newGroup = !group || std::strcmp(group, scene.group) != 0;
    // A cell may reach x = 632 at most: one 140 wide at x = 500 would end at 640, so it starts a
    // new row. A cell wider than the sheet still gets placed, at the left margin.
    if (newGroup || x + w > kSheetWidth - kMargin) {
      // rowHeight is 0 before the first cell, so the first heading stays at the top margin with no
      // gap above it.
      y += rowHeight + (rowHeight ? kGap : 0);
      x = kMargin;
      rowHeight = 0;
    }
    if (newGroup) {
      group = scene.group;
      headings.push_back({scene.group, y});
      y += line + 4;
    }
    cells.push_back({&scene, kvscenes::Render(scene, env), x, y});
    x += w + kGap;
    rowHeight = std::max(rowHeight, h);
  }
  // The loop closes a row only when the next one starts, so the last row's height is added here.
  const int32_t height = y + rowHeight + kMargin;

  c_GUIB_Bitmap* sheet = new c_GUIB_Bitmap(kSheetWidth, height);
  sheet->SetColour(kBackground);
  sheet->FillRect(0, 0, kSheetWidth, height);
  for (const Heading& h : headings)
    if (font) font->OutTextA(sheet, kHeading, kMargin, h.y, h.text);
  for (const Cell& c : cells) {
    // A scene without a picture keeps its place and its title.
    if (c.picture) {
      c.picture->BlendTo(sheet, c.x, c.y, 0, 0, c.picture->GetWidth(), c.picture->GetHeight());
      c.picture->Release();
    }
    if (font) font->OutTextA(sheet, kTitle, c.x, c.y + c.scene->height + 2, c.scene->title);
  }
  const bool written = GUIB_WriteBitmapPng(out, sheet, 0) != 0;
  // The outcome is kept in `written`, so that sheet, font and library are given up in this order
  // whether or not the file was written.
  sheet->Release();
  if (font) font->Release();
  GUIB_Exit();
  if (!written) {
    return args.Fail(kvtool::Join("cannot write '", out, "'"));
  }
  std::printf("%s: %d scenes, %d x %d pixels\n", out, count, kSheetWidth, height);
  return 0;
}

const kvtool::Command kCommands[] = {
    {"gui", "gallery", "OUT.png",
     "Draws every look and state of the button, label, panel, scroll bar and the other widget classes into one "
     "picture.",
     {}, 1, 1, Gallery},
};

}  // namespace

std::span<const kvtool::Command> KvTool_GuiCommands() { return kCommands; }
