// Helpers of the widget tests: the library started without fonts, a host without output of the
// installer's size, a key state the test sets, and a probe widget that fills itself with one
// colour and records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_window.h"

namespace widgettest {

inline constexpr int32_t kHostWidth = 640;
inline constexpr int32_t kHostHeight = 284;
inline constexpr int kTestMessage = 1000;

// One line per event: "name:what" (for example "a:enter", "b:ldown 3,4", "a:keydown 0x10041");
// messages with codes from kTestMessage on are logged as "name:msg CODE".
using Log = std::vector<std::string>;

// Win32-shaped key state: bit 15 held, bit 0 toggled. Index = virtual key.
struct KeyBoard {
  int16_t state[256] = {};
  void Hold(int vk, bool held) { state[vk] = int16_t(held ? (state[vk] | 0x8000) : (state[vk] & 0x7FFF)); }
  void Toggle(int vk, bool on) { state[vk] = int16_t(on ? (state[vk] | 1) : (state[vk] & ~1)); }
};
KeyBoard& Keys();
int16_t ReadKey(int vk);

// A widget that renders a solid colour and logs its mouse events and the messages the tests
// look at.
class Probe : public c_GUIB_Window {
 public:
  Probe(const GUIB_WindowParams* params, std::string name, GUIB_Colour colour, Log* log);
  ~Probe() override;
  void OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip) override;
  void Render() override;
  int OnMessage(int code, uintptr_t param1, uintptr_t param2) override;

  void SetColour(GUIB_Colour colour) {
    m_Colour = colour;
    MarkDirty();
  }
  const std::string& Name() const { return m_Name; }
  int renders = 0;
  int ticks = 0;
  // Logs the dirty rectangle of every composition that reaches the widget.
  bool logCompose = false;
  // Answer of OnMessage for the message codes the test chooses (0 otherwise).
  int answerCode = -1;
  int answer = 0;

 private:
  std::string m_Name;
  GUIB_Colour m_Colour;
  Log* m_Log;
};

// The library without fonts and a host of 640 x 284 without output, fresh for every test.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  GUIB_WindowParams Params(c_GUIB_Window* parent, int32_t x, int32_t y, int32_t w, int32_t h,
                           uint32_t flags = 0) const;
  // A probe as child of parent (the host when null); owned by its parent.
  Probe* Add(const std::string& name, c_GUIB_Window* parent, int32_t x, int32_t y, int32_t w, int32_t h,
             GUIB_Colour colour = 0xFF808080, uint32_t flags = 0);
  // One frame; then the composed pixel at (x, y).
  uint32_t Pixel(int32_t x, int32_t y) const;
  // Writes the composed surface as PNG (native builds) for a failing comparison.
  void SaveSurface(const std::string& label) const;

  c_GUIB_Environment* env = nullptr;
  c_GUIB_MasterWindow* host = nullptr;
  Log log;
};

}  // namespace widgettest
