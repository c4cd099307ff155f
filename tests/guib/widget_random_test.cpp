// Random sequences of creating, closing, releasing, mouse and key input, capture, focus and frames
// over one widget tree, with fixed seeds. Whatever the order, the host never keeps a pointer to a
// widget that is gone (AddressSanitizer reports any use after free), and its records agree with
// the widgets' flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "tests/guib/widget_fixture.h"

using widgettest::HostTest;
using widgettest::Probe;

namespace {

// Handlers that end their own widget in the middle of its events.
int CloseSelf(c_GUIB_Window* widget, void*, int code, uintptr_t, uintptr_t) {
  if (code == GUIB_ME_ENTER || code == GUIB_ME_LEAVE) widget->Close();
  return 0;
}
int ReleaseSelf(c_GUIB_Window* widget, void*, int code, uintptr_t, uintptr_t) {
  if (code == GUIB_ME_ENTER) widget->ReleaseFromParent();
  return 0;
}

class WidgetRandom : public HostTest {
 protected:
  // A live widget of the tree with a new reference (the host when none is left), or null.
  c_GUIB_Window* Pick(bool allowHost) {
    for (int tries = 0; tries < 4 && !ids.empty(); ++tries) {
      const size_t i = rng() % ids.size();
      if (c_GUIB_Window* w = env->FindById(ids[i])) return w;
      ids[i] = ids.back();
      ids.pop_back();
    }
    if (!allowHost) return nullptr;
    host->AddRef();
    return host;
  }

  int32_t Coordinate(int32_t range) { return int32_t(rng() % uint32_t(range + 40)) - 20; }

  // The host's records point at live widgets that carry the matching flag.
  void CheckRecords() {
    const struct {
      c_GUIB_Window* w;
      uint32_t flag;
    } records[] = {{host->GetHovered(), GUIB_WF_HOVER}, {host->GetCaptured(), GUIB_WF_CAPTURED},
                   {host->GetFocused(), GUIB_WF_FOCUSED}};
    for (const auto& r : records) {
      if (!r.w) continue;
      ++seen[r.flag];
      c_GUIB_Window* found = env->FindById(r.w->GetId());
      ASSERT_EQ(found, r.w);
      found->Release();
      EXPECT_TRUE(r.w->GetFlags() & r.flag);
    }
  }

  void Step() {
    switch (rng() % 16) {
      case 0:
      case 1: {
        c_GUIB_Window* parent = Pick(true);
        const uint32_t flags = (rng() % 4 == 0 ? GUIB_WF_ACTIVATABLE : 0) | (rng() % 10 == 0 ? GUIB_WF_MODAL : 0) |
                               (rng() % 6 == 0 ? GUIB_WF_NOSURFACE : 0);
        Probe* w = Add("w", parent, Coordinate(200), Coordinate(150), 1 + int32_t(rng() % 120),
                       1 + int32_t(rng() % 90), 0xFF000000 | uint32_t(rng()), flags);
        if (rng() % 8 == 0) w->AddHandler(rng() % 2 ? CloseSelf : ReleaseSelf, nullptr);
        if (rng() % 5 == 0) w->SetHintA("hint");
        ids.push_back(w->GetId());
        parent->Release();
        break;
      }
      case 2:
        if (c_GUIB_Window* w = Pick(false)) {
          w->Close();
          w->Release();
        }
        break;
      case 3:
        if (c_GUIB_Window* w = Pick(false)) {
          // Sometimes someone else keeps it a while after its owner let go.
          const bool keep = rng() % 3 == 0;
          if (w->GetParent()) w->ReleaseFromParent();
          if (keep) held.push_back(w);
          else w->Release();
        }
        break;
      case 4:
        if (!held.empty()) {
          held.front()->Release();
          held.erase(held.begin());
        }
        break;
      case 5:
      case 6:
      case 7: {
        static const int kEvents[] = {GUIB_ME_MOVE, GUIB_ME_MOVE, GUIB_ME_LDOWN, GUIB_ME_LUP, GUIB_ME_LDBLCLK,
                                      GUIB_ME_RDOWN, GUIB_ME_RUP, GUIB_ME_MDOWN, GUIB_ME_MUP, GUIB_ME_WHEEL};
        host->MouseEvent(kEvents[rng() % 10], Coordinate(640), Coordinate(284), int32_t(rng() % 5) - 2);
        break;
      }
      case 8:
        if (c_GUIB_Window* w = Pick(false)) {
          if (rng() % 2) w->CaptureMouse();
          else w->ReleaseMouse();
          w->Release();
        }
        break;
      case 9:
        if (c_GUIB_Window* w = Pick(false)) {
          if (rng() % 3) w->TakeFocus();
          else w->DropFocus();
          w->Release();
        }
        break;
      case 10: {
        const int vk = int(rng() % 256);
        if (rng() % 2) widgettest::Keys().Hold(vk, rng() % 2);
        else widgettest::Keys().Toggle(vk, rng() % 2);
        const int what = int(rng() % 3);
        if (what == 0) host->KeyDown(vk);
        else if (what == 1) host->KeyUp(vk);
        else host->Char(rng() % 160);
        break;
      }
      case 11:
        if (c_GUIB_Window* w = Pick(false)) {
          switch (rng() % 5) {
            case 0: w->Show(rng() % 2); break;
            case 1: w->Enable(rng() % 2); break;
            case 2: w->BringToFront(); break;
            case 3: w->SetPosition(Coordinate(300), Coordinate(200)); break;
            default: w->SetSize(int32_t(rng() % 150), int32_t(rng() % 100)); break;
          }
          w->Release();
        }
        break;
      case 12:
        host->Broadcast(GUIB_MSG_TICK, 1000 + now, 0, GUIB_BM_ALL);
        now += 700;
        break;
      default:
        host->Update();
        break;
    }
  }

  std::mt19937 rng;
  std::vector<uint32_t> ids;
  std::vector<c_GUIB_Window*> held;
  uint32_t now = 0;
  std::map<uint32_t, int> seen;  // steps with a hovered, captured, focused widget
};

TEST_F(WidgetRandom, TreeSurvivesRandomSequences) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    rng.seed(seed);
    for (int step = 0; step < 1500; ++step) {
      Step();
      CheckRecords();
      if (HasFatalFailure()) FAIL() << "seed " << seed << " step " << step;
    }
    for (c_GUIB_Window* w : held) w->Release();
    held.clear();
    // Close everything that is left through the host's deferred closes.
    for (uint32_t id : ids)
      if (c_GUIB_Window* w = env->FindById(id)) {
        w->Close();
        w->Release();
      }
    host->Update();
    EXPECT_EQ(host->GetChildren()->count, 0u) << "seed " << seed;
    // The sequence reached the cases it is there for.
    EXPECT_GT(std::count(log.begin(), log.end(), "w:destroyed"), 100) << "seed " << seed;
    for (uint32_t flag : {GUIB_WF_HOVER, GUIB_WF_CAPTURED, GUIB_WF_FOCUSED}) EXPECT_GT(seen[flag], 20) << flag;
    ids.clear();
    log.clear();
    seen.clear();
  }
}

}  // namespace
