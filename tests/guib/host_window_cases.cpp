/*
 * Describes real input as small steps, turns each step into xdotool arguments, and offers the
 * checks for what comes back. A case from InputCases gives the steps for ToolArgs and the log
 * lines to compare with the output of WithoutPointer. For the picture side, ParsePpm has to
 * succeed before CountDifferences compares the screenshot with the surface. OpenYesNoBox supplies
 * a point to click and a place where the answer lands. Nothing here starts a process or keeps
 * state between calls, apart from the table, which is built once.
 */
#include "tests/guib/host_window_cases.h"

#include <cctype>
#include <cstdlib>

#include "guib/widgets/guib_button.h"

namespace hostcases {

namespace {
// These helpers fill the fields their kind uses and leave the rest zero or empty. Click and
// DoubleClick carry no position, so a Move must come before them in a case; likewise Focus comes
// before Keys.
Step Move(int x, int y) { return Step{Step::kMove, x, y, 0, ""}; }
Step Click(int button) { return Step{Step::kClick, 0, 0, button, ""}; }
Step DoubleClick(int button) { return Step{Step::kDoubleClick, 0, 0, button, ""}; }
Step Keys(const char* keys) { return Step{Step::kKey, 0, 0, 0, keys}; }
Step Focus() { return Step{Step::kFocus, 0, 0, 0, ""}; }
}  // namespace

// Expected positions are relative to the probe that logs them: a move to (60, 45) over "left" at
// (40, 30) gives 20,15, and (330, 130) over "right" at (300, 100) gives 30,30. Moving a probe in
// the scene means changing these lines too.
const std::vector<Case>& InputCases() {
  static const std::vector<Case> cases = {
      {"a left click", {Move(60, 45), Click(1)}, {"left:ldown 20,15", "left:lup 20,15"}},
      {"a left double click",
       {Move(60, 45), DoubleClick(1)},
       {"left:ldown 20,15", "left:lup 20,15", "left:ldbl 20,15", "left:lup 20,15"}},
      {"two clicks farther apart than the double-click rectangle",
       {Move(60, 45), Click(1), Move(70, 45), Click(1)},
       {"left:ldown 20,15", "left:lup 20,15", "left:ldown 30,15", "left:lup 30,15"}},
      {"a right double click is a second press",
       {Move(330, 130), DoubleClick(3)},
       {"right:rdown 30,30", "right:rup 30,30", "right:rdown 30,30", "right:rup 30,30"}},
      {"a middle double click drops its second press",
       {Move(330, 130), DoubleClick(2)},
       {"right:mdown 30,30", "right:mup 30,30", "right:mup 30,30"}},
      {"the wheel, one notch each way",
       {Move(330, 130), Click(5), Click(4)},
       {"right:wheel 30,30", "right:wheel 30,30"}},
      {"a letter arrives as its character",
       {Focus(), Keys("a")},
       {"right:keydown 0x10061", "right:keyup 0x10061"}},
      // xdotool lets go of the modifier first.
      {"Shift and a letter",
       {Focus(), Keys("shift+a")},
       {"right:keydown 0x80080010", "right:keydown 0x10041", "right:keyup 0x10", "right:keyup 0x10061"}},
      {"Enter is a key, its character is dropped",
       {Focus(), Keys("Return")},
       {"right:keydown 0xd", "right:keyup 0xd"}},
      {"Ctrl and a digit is the digit with the Ctrl bits",
       {Focus(), Keys("ctrl+1")},
       {"right:keydown 0x20040011", "right:keydown 0x20050031", "right:keyup 0x11", "right:keyup 0x10031"}},
      {"arrows and punctuation",
       {Focus(), Keys("Left semicolon")},
       {"right:keydown 0x25", "right:keyup 0x25", "right:keydown 0x1003b", "right:keyup 0x1003b"}},
  };
  return cases;
}

std::vector<std::string> ToolArgs(const Step& step, int originX, int originY, const std::string& windowId) {
  switch (step.kind) {
    case Step::kMove:
      return {"mousemove", std::to_string(originX + step.x), std::to_string(originY + step.y)};
    case Step::kClick:
      return {"click", std::to_string(step.button)};
    case Step::kDoubleClick:
      // The delay is in milliseconds and must stay below the system's double-click time, or the
      // second press counts as a new click.
      return {"click", "--repeat", "2", "--delay", "80", std::to_string(step.button)};
    case Step::kKey: {
      std::vector<std::string> args{"key", "--delay", "30"};
      size_t start = 0;
      while (start < step.keys.size()) {
        // "Left semicolon" gives "Left" from 0 to 4, then "semicolon" from 5 to 14; start becomes
        // 15, past the size, and the loop ends. Names need exactly one blank between them, since a
        // second one would add an empty argument.
        size_t end = step.keys.find(' ', start);
        if (end == std::string::npos) end = step.keys.size();
        args.push_back(step.keys.substr(start, end - start));
        start = end + 1;
      }
      return args;
    }
    case Step::kFocus:
      return {"windowfocus", "--sync", windowId};
  }
  return {};
}

widgettest::Log WithoutPointer(const widgettest::Log& log) {
  widgettest::Log kept;
  for (const std::string& line : log) {
    // The colon ties the match to the event behind the probe's name.
    const bool pointer = line.find(":move") != std::string::npos || line.find(":enter") != std::string::npos ||
                         line.find(":leave") != std::string::npos;
    if (!pointer) kept.push_back(line);
  }
  return kept;
}

// Gives 0x00RRGGBB. x and y must lie within the picture, as nothing is checked here. The uint8_t
// casts matter where char is signed: a byte of 0x80 would otherwise spread ones over the higher
// channels.
uint32_t Picture::At(int x, int y) const {
  const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
  return uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 | uint8_t(rgb[i + 2]);
}

// On failure width and height may already be overwritten, while rgb keeps its old content.
bool ParsePpm(const std::string& bytes, Picture* out) {
  size_t pos = 0;
  // Skips white space and # comments, then returns the next word and leaves pos on the byte behind
  // it. At the end of the input it returns an empty string, which the checks below refuse.
  const auto token = [&]() -> std::string {
    while (pos < bytes.size()) {
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (std::isspace(uint8_t(bytes[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
    const size_t start = pos;
    while (pos < bytes.size() && !std::isspace(uint8_t(bytes[pos]))) ++pos;
    return bytes.substr(start, pos - start);
  };
  if (token() != "P6") return false;
  out->width = std::atoi(token().c_str());
  out->height = std::atoi(token().c_str());
  if (token() != "255" || out->width <= 0 || out->height <= 0) return false;
  // Exactly one byte is skipped, because the first pixel byte may itself look like white space or
  // #.
  ++pos;  // the single white space before the pixels
  const size_t size = size_t(out->width) * size_t(out->height) * 3;
  if (bytes.size() < pos + size) return false;
  out->rgb = bytes.substr(pos, size);
  return true;
}

// With scale 2, client columns 6 and 7 are both compared with surface column 3. The surface's
// alpha is masked off, since the picture has none.
int CountDifferences(const Picture& shot, int dx, int dy, const c_GUIB_Bitmap* surface, int scale) {
  const int w = surface->GetWidth() * scale, h = surface->GetHeight() * scale;
  // This check keeps every At call below inside the picture.
  if (dx < 0 || dy < 0 || shot.width < dx + w || shot.height < dy + h) return -1;
  int differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (shot.At(x + dx, y + dy) != (surface->ReadPixel(x / scale, y / scale) & 0x00FFFFFF)) ++differ;
  return differ;
}

c_GUIB_MessageBox* OpenYesNoBox(c_GUIB_Window* host, uint32_t* answer, int32_t* yesX, int32_t* yesY) {
  c_GUIB_MessageBox* box = GUIB_MessageBox(host, u"Scaled", u"Twice the size", GUIB_MB_YES | GUIB_MB_NO, nullptr);
  // The handler keeps the answer pointer, so the target must live as long as the box can report a
  // result. Until then *answer is left untouched.
  box->AddHandler(
      [](c_GUIB_Window*, void* data, int code, uintptr_t param1, uintptr_t) {
        if (code == GUIB_MB_RESULT) *static_cast<uint32_t*>(data) = uint32_t(param1);
        return 0;
      },
      answer);
  c_GUIB_Button* yes = box->GetButton(1);
  int32_t at[2] = {0, 0}, w = 0, h = 0;
  // The array's address travels in the message so that the position can come back in it. Adding
  // half the size gives the middle: (100, 50) with 60 x 20 becomes (130, 60).
  yes->SendUp(GUIB_MSG_TO_ROOT, reinterpret_cast<uintptr_t>(at), 0);
  yes->GetSize(&w, &h);
  *yesX = at[0] + w / 2;
  *yesY = at[1] + h / 2;
  return box;
}

}  // namespace hostcases
