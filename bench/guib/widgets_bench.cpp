// The widget tree in a host without output, against memcpy of the installer's 640 x 284 surface:
// a frame with nothing to do, a frame that recomposes the whole window under 50 overlapping
// children, and 1,000 mouse moves over a tree of 200 widgets.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "guib/widgets/guib_master.h"

namespace {

constexpr int32_t kW = 640, kH = 284;
constexpr int64_t kWindowBytes = int64_t(kW) * kH * 4;

// A widget that fills itself with one colour, as the classes' faces do.
class Face : public c_GUIB_Window {
 public:
  Face(const GUIB_WindowParams* params, GUIB_Colour colour) : c_GUIB_Window(params), m_Colour(colour) { MarkDirty(); }
  void Render() override {
    if (m_Surface) {
      m_Surface->SetColour(m_Colour);
      m_Surface->Fill(m_Rect);
    }
    Invalidate(&m_Rect);
  }
  void OnMouse(int, const int32_t* point, uint32_t, const GUIB_Rect*) override {
    if (point) benchmark::DoNotOptimize(point[0]);
  }

 private:
  GUIB_Colour m_Colour;
};

// The library, a host of the window's size and a way to add faces.
class Gui {
 public:
  Gui() {
    const int noFont = 0;
    GUIB_Init(&noFont, &m_Env);
    const GUIB_WindowParams params = Params(nullptr, 0, 0, kW, kH, 0);
    m_Host = new c_GUIB_MasterWindow(&params);
  }
  ~Gui() {
    m_Host->Release();
    GUIB_Exit();
  }
  c_GUIB_Window* Add(c_GUIB_Window* parent, int32_t x, int32_t y, int32_t w, int32_t h, GUIB_Colour colour,
                     uint32_t flags = 0) {
    const GUIB_WindowParams params = Params(parent ? parent : m_Host, x, y, w, h, flags);
    return new Face(&params, colour);
  }
  c_GUIB_MasterWindow* Host() const { return m_Host; }

 private:
  GUIB_WindowParams Params(c_GUIB_Window* parent, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) const {
    return GUIB_MakeParams(parent, m_Env, x, y, w, h, flags);
  }

  c_GUIB_Environment* m_Env = nullptr;
  c_GUIB_MasterWindow* m_Host = nullptr;
};

// A page of 50 widgets: a full-window background and 49 faces on a 7 x 7 grid, each overlapping
// its neighbours, every other one translucent. Faces of 96 x 48 at steps of 88 x 40 cover 2.2
// windows in all (a page of controls); faces of 160 x 80 at steps of 80 x 34 cover 4.5 (a pile).
void AddPage(Gui& gui, int32_t w, int32_t h, int32_t stepX, int32_t stepY) {
  gui.Add(nullptr, 0, 0, kW, kH, 0xFF203040);
  for (int i = 0; i < 49; ++i)
    gui.Add(nullptr, (i % 7) * stepX, (i / 7) * stepY, w, h, (i % 2 ? 0xD8A3BA69 : 0xFF434F25) + uint32_t(i));
}
void AddPage(Gui& gui) { AddPage(gui, 96, 48, 88, 40); }

void BM_Anchor_memcpy(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Anchor_memcpy)->Arg(kWindowBytes);

// Nothing dirty: the frame's tick and update walks over the 50 widgets find nothing to do.
void BM_EmptyFrame(benchmark::State& state) {
  Gui gui;
  AddPage(gui);
  gui.Host()->Update();
  for (auto _ : state) benchmark::DoNotOptimize(gui.Host()->Update());
}
BENCHMARK(BM_EmptyFrame)->Arg(kWindowBytes);

// The whole window invalidated: collection of the dirty parts, their merge, and the blend of
// all 50 surfaces, back to front.
void FullRecompose(benchmark::State& state, Gui& gui) {
  gui.Host()->Update();
  const GUIB_Rect all{0, 0, kW, kH};
  for (auto _ : state) {
    gui.Host()->OnMessage(GUIB_MSG_INVALIDATE, 0, reinterpret_cast<uintptr_t>(&all));
    gui.Host()->Update();
  }
}

void BM_FullRecompose50(benchmark::State& state) {
  Gui gui;
  AddPage(gui);
  FullRecompose(state, gui);
}
BENCHMARK(BM_FullRecompose50)->Arg(kWindowBytes);

void BM_FullRecompose50Pile(benchmark::State& state) {
  Gui gui;
  AddPage(gui, 160, 80, 80, 34);
  FullRecompose(state, gui);
}
BENCHMARK(BM_FullRecompose50Pile)->Arg(kWindowBytes);

// 1,000 moves along a zig-zag over 20 panels of 9 faces each (200 widgets): the
// search, the hover changes and the handler calls of each move.
void BM_MouseMoves1000Over200(benchmark::State& state) {
  Gui gui;
  for (int p = 0; p < 20; ++p) {
    c_GUIB_Window* panel = gui.Add(nullptr, (p % 5) * 128, (p / 5) * 71, 128, 71, 0xFF101010, GUIB_WF_NOSURFACE);
    for (int c = 0; c < 9; ++c) gui.Add(panel, 4 + (c % 3) * 41, 4 + (c / 3) * 22, 38, 20, 0xFF808080);
  }
  gui.Host()->Update();
  int32_t step = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i, ++step)
      gui.Host()->MouseEvent(GUIB_ME_MOVE, (step * 7) % kW, (step * 3 + (step / kW) * 5) % kH, 0);
  }
}
BENCHMARK(BM_MouseMoves1000Over200)->Arg(kWindowBytes);

}  // namespace

BENCHMARK_MAIN();
