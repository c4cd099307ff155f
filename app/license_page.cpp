// c_INST_LicensePage: the license text of the chosen language and the scroll bar that picks the
// part of it the text panel shows. Only a band of a few panel heights around that part is drawn:
// a bitmap of the whole text would grow with its line count (gigabytes for a file of line breaks).
#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/inst_pages.h"
#include "bigfile/bigfile.h"
#include "guib/graphics/guib_font.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_panel.h"
#include "guib/widgets/guib_scrollbar.h"
#include "guib/widgets/widget_draw.h"
#include "platform/w_string.h"

namespace {

constexpr const W_WChar* kMissingLicense = u"Cannot show license agreement. la.txt file missing!";
constexpr GUIB_Colour kLicenseColour = 0xFF000000;
// The band of the text kept drawn is this many times the panel's height: scrolling by lines and
// pages mostly copies out of it, and only a move past it lays the text out again.
constexpr int32_t kBandPages = 4;

// The text panel: the wheel over the text turns the page's scroll bar, as it would over the bar.
class LicenseTextPanel : public c_GUIB_Panel {
 public:
  LicenseTextPanel(const GUIB_WindowParams* params, c_GUIB_ScrollBar* bar) : c_GUIB_Panel(params), m_Bar(bar) {}
  void OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip) override {
    if (event == GUIB_ME_WHEEL && m_Bar) return m_Bar->OnMouse(event, point, buttons, clip);
    c_GUIB_Panel::OnMouse(event, point, buttons, clip);
  }

 private:
  c_GUIB_ScrollBar* m_Bar;  // a sibling: both belong to the page
};

// "Languages\<id>.la" through BigFile, at most INST_LICENSE_MAX_BYTES of it; false when it
// cannot be opened.
bool iReadLicense(std::vector<char>* bytes) {
  char name[W_MAX_PATH];
  if (W_Format(name, sizeof name, "%s\\%s.%s", "Languages", g_App.languageId ? g_App.languageId : "", "la") < 0)
    return false;
  const BF_Handle file = BF_Open(name, 0);
  if (!file) return false;
  const uint64_t size = BF_GetSize(file);
  bytes->resize(size_t(std::min<uint64_t>(size, INST_LICENSE_MAX_BYTES)));
  const uint32_t got = bytes->empty() ? 0 : BF_Read(file, bytes->data(), uint32_t(bytes->size()));
  BF_Close(file);
  bytes->resize(std::min<size_t>(got, bytes->size()));
  return true;
}

void iShowPart(c_GUIB_Panel* panel, c_GUIB_Bitmap* picture, GUIB_Colour background) {
  const GUIB_PanelPicture record{background, picture, GUIB_PM_TOP_LEFT, 0, 0};
  panel->SetPicture(&record);
}

}  // namespace

std::u16string INST_LicenseText(const char* bytes, size_t size) {
  std::u16string text;
  const auto byte = [bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (size >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    for (size_t i = 2; i + 1 < size; i += 2) {
      const char16_t unit = char16_t(byte(i) | byte(i + 1) << 8);
      if (!unit) break;
      text.push_back(unit);
    }
    return text;
  }
  for (size_t i = 0; i < size && bytes[i]; ++i) text.push_back(char16_t(byte(i)));
  return text;
}

c_INST_LicensePage::c_INST_LicensePage(const GUIB_WindowParams* params) : c_GUIB_Window(params) {
  iDropSurface();
  const int32_t W = m_Rect.right, H = m_Rect.bottom, S = INST_ElementSize(m_Environment);
  m_Title = INST_PageTitle(this, 40, iScrollHandler, this);

  const int32_t top = S - 1, D = H - S + 1;
  std::vector<char> bytes;
  m_Text = iReadLicense(&bytes) ? INST_LicenseText(bytes.data(), bytes.size()) : kMissingLicense;
  const W_WChar* text = m_Text.c_str();

  const c_GUIB_iCaptionFont font(this);
  c_GUIB_Font* F = font.Get();
  int32_t T = F ? F->GetTextHeight(text, W - 6) + 4 : 0, P = W;
  if (T > D) {
    // Wrapped again beside the bar, which scrolls over the whole text height.
    const GUIB_WindowParams bar = GUIB_iChildParams(this, W - S, top, S, D, iScrollHandler, this);
    m_ScrollBar = new c_GUIB_ScrollBar(&bar);
    T = F->GetTextHeight(text, W - S - 5);
    P = W - S + 1;
    GUIB_ScrollInfo info{};
    m_ScrollBar->GetScrollInfo(&info);
    info.min = 0;
    info.max = float(T);
    info.value = 0;
    info.page = float(D);
    info.lineStep = float(font.LineHeight());
    m_ScrollBar->SetScrollInfo(&info);
  }
  const GUIB_WindowParams panel = GUIB_iChildParams(this, 0, top, P, D, iScrollHandler, this);
  m_TextPanel = new LicenseTextPanel(&panel, m_ScrollBar);

  m_TextWidth = P;
  m_TextHeight = std::max(D, T);
  iShowFrom(0);
}

c_INST_LicensePage::~c_INST_LicensePage() {
  if (m_Band) m_Band->Release();
}

void c_INST_LicensePage::iShowFrom(int32_t row) {
  int32_t w = 0, h = 0;
  m_TextPanel->GetSize(&w, &h);
  if (!m_Band || row < m_BandTop || row + h > m_BandTop + m_Band->GetHeight()) iDrawBand(row, h);
  auto* part = new c_GUIB_Bitmap(w, h);
  m_Band->BlitTo(part, 0, 0, 0, row - m_BandTop, w, h);
  iShowPart(m_TextPanel, part, m_BgColour[GUIB_COL_FIELD]);
  part->Release();
}

void c_INST_LicensePage::iDrawBand(int32_t row, int32_t shown) {
  const int32_t height = std::min(m_TextHeight, kBandPages * shown);
  // Centred on the rows shown, within the text.
  m_BandTop = std::clamp(row - (height - shown) / 2, 0, m_TextHeight - height);
  if (!m_Band) m_Band = new c_GUIB_Bitmap(m_TextWidth, height);
  m_Band->SetColour(m_BgColour[GUIB_COL_FIELD]);
  m_Band->Fill(GUIB_Rect{0, 0, m_TextWidth, height});
  // The text is laid out in the rectangle it would fill whole, moved up by the band's top: the
  // same lines and pixels as in one bitmap of the whole text, the rest clipped away.
  const c_GUIB_iCaptionFont font(this);
  if (font.Get())
    font.Get()->OutTextRect(m_Band, kLicenseColour, m_Text.c_str(),
                            GUIB_Rect{3, 2 - m_BandTop, m_TextWidth - 2, m_TextHeight - m_BandTop});
}

int c_INST_LicensePage::iScrollHandler(c_GUIB_Window* sender, void* data, int code, uintptr_t param1, uintptr_t) {
  auto* page = static_cast<c_INST_LicensePage*>(data);
  if ((code != GUIB_SB_CHANGED && code != GUIB_SB_TRACKING) || !page->m_ScrollBar ||
      sender != static_cast<c_GUIB_Window*>(page->m_ScrollBar))
    return 0;
  page->iShowFrom(int32_t(param1));
  return 1;
}
