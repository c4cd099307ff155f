#include "tests/app/text_contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/inst_pages.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_checkbox.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_listbox.h"
#include "guib/widgets/guib_panel.h"
#include "guib/widgets/guib_progressbar.h"
#include "guib/widgets/guib_titlebar.h"
#include "guib/widgets/guib_treeview.h"

namespace apptest {

namespace {

// A pixel is ink when it lies at least this far along the way from the area's usual colour to
// the text colour, and no further than this off that way (a picture's other colours).
constexpr double kInkShare = 0.5;
constexpr double kOffTheWay = 40;
// The background of a glyph: pixels this far from every ink pixel, within this reach of its box.
constexpr int kClearOfInk = 2;
constexpr int kReach = 3;
// A glyph has at least this many pixels of ink, and one of them (its stem) is this close to the
// text colour in every channel; a glyph is no larger than this (a frame line is not one).
constexpr size_t kGlyphPixels = 3;
constexpr int kStemTolerance = 40;
constexpr int32_t kLargestGlyph = 40;

double Linear(uint32_t channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(GUIB_Colour c) {
  return 0.2126 * Linear((c >> 16) & 0xFF) + 0.7152 * Linear((c >> 8) & 0xFF) + 0.0722 * Linear(c & 0xFF);
}

struct Rgb {
  double r, g, b;
};
Rgb Channels(GUIB_Colour c) { return {double((c >> 16) & 0xFF), double((c >> 8) & 0xFF), double(c & 0xFF)}; }

std::string Narrow(const W_WChar* text) {
  std::string out;
  for (; text && *text && out.size() < 40; ++text) out += *text < 128 ? char(*text) : '?';
  return out;
}

GUIB_Colour TextColour(const c_GUIB_Window* w, int index) {
  GUIB_Colour c = 0;
  w->GetTextColour(uint32_t(index), &c);
  return c;
}

// One text of a widget: its colour now, and where it may lie (root coordinates).
struct Text {
  std::string what;
  GUIB_Colour ink;
  bool dim;
  GUIB_Rect area;
  bool shown = true;
  int wanted = 1;
};

// A caption shows at least a glyph for every three of its first thirty letters (touching
// letters make one glyph; a long text may be cut).
int WantedGlyphs(const W_WChar* text) {
  int letters = 0;
  for (; text && *text && letters < 30; ++text) letters += *text > 32;
  return std::max(1, letters / 3);
}

// The colours each class draws its text in (the pictures are taken with the pointer resting
// away from every widget, so nothing is drawn hovered).
void TextsOf(c_GUIB_Window* w, const GUIB_Rect& area, std::vector<Text>* out) {
  const bool disabled = w->GetFlags() & GUIB_WF_DISABLED;
  const GUIB_Colour normal = TextColour(w, GUIB_COL_NORMAL), off = TextColour(w, GUIB_COL_DISABLED);
  const bool dim = disabled && Luminance(off) < Luminance(normal);
  const std::string text = Narrow(w->GetText());
  const bool hasText = w->GetText() && w->GetText()[0];
  if (dynamic_cast<c_GUIB_Button*>(w) || dynamic_cast<c_GUIB_Label*>(w) || dynamic_cast<c_GUIB_CheckBox*>(w)) {
    if (hasText) out->push_back({"'" + text + "'", disabled ? off : normal, dim, area, true, WantedGlyphs(w->GetText())});
  } else if (dynamic_cast<c_GUIB_ProgressBar*>(w) || (dynamic_cast<c_GUIB_TitleBar*>(w) && hasText)) {
    out->push_back({"bar '" + text + "'", normal, false, area});
  } else if (dynamic_cast<c_GUIB_TreeView*>(w)) {
    out->push_back({"tree row", normal, false, area});
    out->push_back({"selected tree row", TextColour(w, GUIB_COL_HOVER), false, area, false});
  } else if (dynamic_cast<c_GUIB_ListBox*>(w)) {
    out->push_back({"list row", TextColour(w, GUIB_COL_HOVER), false, area, false});
  } else if (dynamic_cast<c_GUIB_Panel*>(w) && w->GetParent() && dynamic_cast<c_INST_LicensePage*>(w->GetParent())) {
    out->push_back({"license text", 0xFF000000, false, area});  // the page draws it black
  }
}

GUIB_Rect Intersect(GUIB_Rect a, const GUIB_Rect& b) {
  a = GUIB_Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (a.right < a.left) a.right = a.left;
  if (a.bottom < a.top) a.bottom = a.top;
  return a;
}

// The shown widgets of the tree with their visible rectangles.
void Walk(c_GUIB_Window* w, int32_t x, int32_t y, const GUIB_Rect& clip, std::vector<Text>* out) {
  if (!(w->GetFlags() & GUIB_WF_VISIBLE)) return;
  int32_t width = 0, height = 0;
  w->GetSize(&width, &height);
  const GUIB_Rect visible = Intersect(GUIB_Rect{x, y, x + width, y + height}, clip);
  if (visible.right <= visible.left || visible.bottom <= visible.top) return;
  TextsOf(w, visible, out);
  const W_List* children = w->GetChildren();
  for (const W_ListNode* node = children ? children->head : nullptr; node; node = node->next) {
    auto* child = reinterpret_cast<c_GUIB_Window*>(node->key);
    int32_t cx = 0, cy = 0;
    child->GetPosition(&cx, &cy);
    Walk(child, x + cx, y + cy, visible, out);
  }
}

class Area {
 public:
  Area(const c_GUIB_Bitmap& picture, const GUIB_Rect& r, GUIB_Colour ink)
      : m_Picture(picture), m_R(r), m_W(r.right - r.left), m_H(r.bottom - r.top), m_InkColour(ink),
        m_Ink(size_t(m_W * m_H)) {
    const Rgb bg = UsualColour(), to = Channels(ink);
    const Rgb way{to.r - bg.r, to.g - bg.g, to.b - bg.b};
    const double length2 = way.r * way.r + way.g * way.g + way.b * way.b;
    if (length2 < kOffTheWay * kOffTheWay) return;  // the text colour is the background's
    for (int32_t y = 0; y < m_H; ++y)
      for (int32_t x = 0; x < m_W; ++x) {
        const Rgb p = Channels(Pixel(x, y));
        const Rgb d{p.r - bg.r, p.g - bg.g, p.b - bg.b};
        const double t = (d.r * way.r + d.g * way.g + d.b * way.b) / length2;
        const Rgb off{d.r - t * way.r, d.g - t * way.g, d.b - t * way.b};
        m_Ink[At(x, y)] = t >= kInkShare && off.r * off.r + off.g * off.g + off.b * off.b <= kOffTheWay * kOffTheWay;
      }
    // Pixels next to ink are its anti-aliased edge, neither ink nor background.
    m_Near = m_Ink;
    for (int32_t y = 0; y < m_H; ++y)
      for (int32_t x = 0; x < m_W; ++x)
        if (m_Ink[At(x, y)])
          for (int32_t dy = -kClearOfInk + 1; dy < kClearOfInk; ++dy)
            for (int32_t dx = -kClearOfInk + 1; dx < kClearOfInk; ++dx)
              if (Inside(x + dx, y + dy)) m_Near[At(x + dx, y + dy)] = true;
  }

  // For every glyph (8-connected ink): its strongest pixel against the median luminance around it.
  std::vector<double> GlyphContrasts() {
    std::vector<double> contrasts;
    std::vector<bool> seen(m_Ink.size());
    for (int32_t y = 0; y < m_H; ++y)
      for (int32_t x = 0; x < m_W; ++x) {
        if (!m_Ink[At(x, y)] || seen[At(x, y)]) continue;
        Glyph glyph{GUIB_Rect{x, y, x + 1, y + 1}, {}};
        Fill(x, y, &seen, &glyph);
        if (!IsGlyph(glyph)) continue;
        std::vector<double> around;
        const GUIB_Rect& box = glyph.box;
        for (int32_t v = box.top - kReach; v < box.bottom + kReach; ++v)
          for (int32_t u = box.left - kReach; u < box.right + kReach; ++u)
            if (Inside(u, v) && !m_Near[At(u, v)]) around.push_back(Luminance(Pixel(u, v)));
        if (around.empty()) continue;
        std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
        const double b = around[around.size() / 2];
        double best = 1;
        for (const GUIB_Colour p : glyph.pixels) {
          const double a = Luminance(p);
          best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
        }
        contrasts.push_back(best);
      }
    return contrasts;
  }

 private:
  size_t At(int32_t x, int32_t y) const { return size_t(y) * size_t(m_W) + size_t(x); }
  bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_W && y < m_H; }
  GUIB_Colour Pixel(int32_t x, int32_t y) const { return m_Picture.ReadPixel(m_R.left + x, m_R.top + y); }

  struct Glyph {
    GUIB_Rect box;
    std::vector<GUIB_Colour> pixels;
  };

  bool IsGlyph(const Glyph& g) const {
    if (g.pixels.size() < kGlyphPixels || g.box.right - g.box.left > kLargestGlyph ||
        g.box.bottom - g.box.top > kLargestGlyph)
      return false;
    const auto near = [this](GUIB_Colour p) {
      for (int shift : {0, 8, 16})
        if (std::abs(int((p >> shift) & 0xFF) - int((m_InkColour >> shift) & 0xFF)) > kStemTolerance) return false;
      return true;
    };
    return std::any_of(g.pixels.begin(), g.pixels.end(), near);
  }

  // The area's most common colour, channel by channel: the background of most texts.
  Rgb UsualColour() const {
    std::vector<double> channel[3];
    for (int32_t y = 0; y < m_H; ++y)
      for (int32_t x = 0; x < m_W; ++x) {
        const Rgb p = Channels(Pixel(x, y));
        channel[0].push_back(p.r);
        channel[1].push_back(p.g);
        channel[2].push_back(p.b);
      }
    double median[3] = {};
    for (int i = 0; i < 3; ++i) {
      auto& c = channel[i];
      if (c.empty()) continue;
      std::nth_element(c.begin(), c.begin() + c.size() / 2, c.end());
      median[i] = c[c.size() / 2];
    }
    return {median[0], median[1], median[2]};
  }

  void Fill(int32_t x0, int32_t y0, std::vector<bool>* seen, Glyph* glyph) const {
    std::vector<std::pair<int32_t, int32_t>> stack{{x0, y0}};
    (*seen)[At(x0, y0)] = true;
    GUIB_Rect* box = &glyph->box;
    while (!stack.empty()) {
      const auto [x, y] = stack.back();
      stack.pop_back();
      glyph->pixels.push_back(Pixel(x, y));
      *box = GUIB_Rect{std::min(box->left, x), std::min(box->top, y), std::max(box->right, x + 1),
                       std::max(box->bottom, y + 1)};
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
          if (Inside(x + dx, y + dy) && m_Ink[At(x + dx, y + dy)] && !(*seen)[At(x + dx, y + dy)]) {
            (*seen)[At(x + dx, y + dy)] = true;
            stack.push_back({x + dx, y + dy});
          }
    }
  }

  const c_GUIB_Bitmap& m_Picture;
  GUIB_Rect m_R;
  int32_t m_W, m_H;
  GUIB_Colour m_InkColour;
  std::vector<bool> m_Ink, m_Near;
};

}  // namespace

double ContrastRatio(GUIB_Colour a, GUIB_Colour b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<TextContrast> MeasureTexts(c_GUIB_Window* root, const c_GUIB_Bitmap& picture) {
  std::vector<Text> texts;
  const GUIB_Rect all{0, 0, picture.GetWidth(), picture.GetHeight()};
  // While a modal box is open, it is what there is to read; the page behind it is covered.
  c_GUIB_Window* modal = nullptr;
  for (const W_ListNode* node = root->GetChildren() ? root->GetChildren()->head : nullptr; node && !modal; node = node->next) {
    auto* child = reinterpret_cast<c_GUIB_Window*>(node->key);
    if ((child->GetFlags() & (GUIB_WF_MODAL | GUIB_WF_VISIBLE)) == (GUIB_WF_MODAL | GUIB_WF_VISIBLE)) modal = child;
  }
  if (modal) {
    int32_t x = 0, y = 0;
    modal->GetPosition(&x, &y);
    Walk(modal, x, y, all, &texts);
  } else {
    Walk(root, 0, 0, all, &texts);
  }
  std::vector<TextContrast> results;
  for (const Text& t : texts) {
    std::vector<double> glyphs = Area(picture, t.area, t.ink).GlyphContrasts();
    std::sort(glyphs.begin(), glyphs.end());
    TextContrast r{t.what, t.ink, t.dim, t.shown, t.wanted, int(glyphs.size()), 0, 0};
    if (!glyphs.empty()) {
      r.lowest = glyphs.front();
      r.quartile = glyphs[glyphs.size() / 4];
    }
    results.push_back(r);
  }
  return results;
}

}  // namespace apptest
