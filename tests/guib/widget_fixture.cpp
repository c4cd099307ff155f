/*
 * Runs each widget test against a fresh library and host, and turns what reaches a probe into
 * lines of text that a test can compare. SetUp starts the library, clears the shared key state and
 * creates the host, which reads keys through ReadKey. Probes made by Add write into the fixture's
 * log, and Pixel runs a frame before it reads the composed picture. TearDown releases the host
 * before it shuts the library down.
 */
#include "tests/guib/widget_fixture.h"

#include <cstdio>

namespace widgettest {

// One state serves the whole process, because ReadKey is a plain function and cannot reach a
// fixture. It therefore has to be reset for each test.
KeyBoard& Keys() {
  static KeyBoard keys;
  return keys;
}

// A key outside 0 to 255 reads as neither held nor toggled.
int16_t ReadKey(int vk) { return vk >= 0 && vk < 256 ? Keys().state[vk] : 0; }

namespace {

std::string Hex(uintptr_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// The event code is the index, so the names must stay in the order of the codes and the bound must
// grow with the table.
const char* EventName(int event) {
  static const char* const kNames[] = {"move", "ldown", "ldbl",  "lup",   "rdown", "rup",
                                       "mdown", "mup",  "wheel", "enter", "leave", "outside"};
  return event >= 0 && event < 12 ? kNames[event] : "?";
}

}  // namespace

Probe::Probe(const GUIB_WindowParams* params, std::string name, GUIB_Colour colour, Log* log)
    : c_GUIB_Window(params), m_Name(std::move(name)), m_Colour(colour), m_Log(log) {
  // Makes the first frame render the probe.
  MarkDirty();
}

Probe::~Probe() {
  if (m_Log) m_Log->push_back(m_Name + ":destroyed");
}

void Probe::OnMouse(int event, const int32_t* point, uint32_t, const GUIB_Rect*) {
  std::string line = m_Name + ":" + EventName(event);
  // An event without a point logs its name alone, as in "a:enter".
  if (point) line += " " + std::to_string(point[0]) + "," + std::to_string(point[1]);
  m_Log->push_back(line);
}

void Probe::Render() {
  ++renders;
  if (m_Surface) {
    m_Surface->SetColour(m_Colour);
    m_Surface->Fill(m_Rect);
  }
  // Reports the whole area as changed, so that the new colour gets composed.
  Invalidate(&m_Rect);
}

int Probe::OnMessage(int code, uintptr_t param1, uintptr_t param2) {
  switch (code) {
    case GUIB_MSG_KEYDOWN: m_Log->push_back(m_Name + ":keydown " + Hex(param1)); break;
    case GUIB_MSG_KEYUP: m_Log->push_back(m_Name + ":keyup " + Hex(param1)); break;
    case GUIB_MSG_FOCUS_CHANGED: m_Log->push_back(m_Name + ":focus " + std::to_string(param1)); break;
    case GUIB_MSG_ACTIVATE: m_Log->push_back(m_Name + ":active " + std::to_string(param1)); break;
    case GUIB_MSG_SHOWN_CHANGED: m_Log->push_back(m_Name + ":shown " + std::to_string(param1)); break;
    case GUIB_MSG_CUE: m_Log->push_back(m_Name + ":cue"); break;
    case GUIB_MSG_SHOW_HINT: {
      // The parameter is the address of two 32-bit integers, the hint's x and y.
      const auto* p = reinterpret_cast<const int32_t*>(param1);
      m_Log->push_back(m_Name + ":showhint " + std::to_string(p[0]) + "," + std::to_string(p[1]));
      break;
    }
    case GUIB_MSG_HIDE_HINT: m_Log->push_back(m_Name + ":hidehint"); break;
    case GUIB_MSG_TICK: ++ticks; break;
    case GUIB_MSG_COMPOSE:
      // Off by default, as compositions would otherwise add lines to logs that tests compare as a
      // whole.
      if (logCompose) {
        const GUIB_Rect& d = *reinterpret_cast<const GUIB_ComposeRecord*>(param1)->dirty;
        m_Log->push_back(m_Name + ":compose " + std::to_string(d.left) + "," + std::to_string(d.top) + "," +
                         std::to_string(d.right) + "," + std::to_string(d.bottom));
      }
      break;
    default:
      if (code >= kTestMessage) m_Log->push_back(m_Name + ":msg " + std::to_string(code));
      break;
  }
  // The base class handles the message even when the test overrides the answer; only the returned
  // value changes.
  const int base = c_GUIB_Window::OnMessage(code, param1, param2);
  return code == answerCode ? answer : base;
}

void HostTest::SetUp() {
  const int noFont = 0;
  // If this fails, SetUp returns with host still null, which is why TearDown checks it.
  ASSERT_EQ(GUIB_Init(&noFont, &env), 0);
  Keys() = KeyBoard{};
  GUIB_WindowParams params = Params(nullptr, 0, 0, kHostWidth, kHostHeight);
  host = new c_GUIB_MasterWindow(&params);
  host->SetKeyStateReader(ReadKey);
}

void HostTest::TearDown() {
  if (HasFailure() && host) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The picture has to be saved before the host is released.
    SaveSurface(std::string(test->test_suite_name()) + "." + test->name());
  }
  if (host) host->Release();
  host = nullptr;
  GUIB_Exit();
}

GUIB_WindowParams HostTest::Params(c_GUIB_Window* parent, int32_t x, int32_t y, int32_t w, int32_t h,
                                   uint32_t flags) const {
  return GUIB_MakeParams(parent, env, x, y, w, h, flags);
}

Probe* HostTest::Add(const std::string& name, c_GUIB_Window* parent, int32_t x, int32_t y, int32_t w, int32_t h,
                     GUIB_Colour colour, uint32_t flags) {
  const GUIB_WindowParams params = Params(parent ? parent : host, x, y, w, h, flags);
  // The parent owns the probe, so callers must not delete the returned pointer.
  return new Probe(&params, name, colour, &log);
}

uint32_t HostTest::Pixel(int32_t x, int32_t y) const {
  // Without this frame, changes made since the last one would not show in the pixel.
  host->Update();
  return host->GetComposedSurface()->ReadPixel(x, y);
}

}  // namespace widgettest
