// The library's start and end.
#include <cstring>

#include "guib/widgets/guib_captions.h"
#include "guib/widgets/guib_environment.h"

namespace {

c_GUIB_Environment* g_Environment = nullptr;

// The default font: 8-point "Tahoma" for the characters 32 to 127, drawn as ANSI bytes.
GUIB_LogFont iDefaultLogFont() {
  GUIB_LogFont lf{};
  // A negative height asks for character height in pixels, not cell height: 8 points at 96 DPI is
  // 8 * 96 / 72 = 10.67, rounded to 11.
  lf.height = -11;
  lf.weight = 400;
  lf.charSet = 0;
  lf.outPrecision = 3;
  lf.clipPrecision = 2;
  lf.quality = 1;
  lf.pitchAndFamily = 0x22;
  std::strcpy(lf.faceName, "Tahoma");
  return lf;
}

constexpr uint16_t kDefaultFirst = 32;
constexpr uint32_t kDefaultCount = 96;

}  // namespace

int GUIB_Init(const int* makeFont, c_GUIB_Environment** out) {
  // Starts are not counted: a repeated call ignores makeFont, and a single GUIB_Exit ends the
  // library for all callers.
  if (g_Environment) {
    if (out) *out = g_Environment;
    return 1;
  }
  W_ModuleCheck(W_TAG_GUIB_INIT);
  W_ModuleCheck(W_TAG_GUIB_CAPTIONS);
  GUI_MultiLanguage::iInit();
  g_Environment = new c_GUIB_Environment();
  if (!makeFont || *makeFont != 0) {
    const GUIB_LogFont lf = iDefaultLogFont();
    const GUIB_FontOptions options{0, 1, 0};
    auto* font = new c_GUIB_Font();
    font->CreateFontFromWindows(&lf, kDefaultFirst, kDefaultCount, &options);
    // The slot takes its own reference here, so the creating one may be dropped only afterwards.
    g_Environment->SetProperty(GUIB_EP_FONT_DEFAULT, reinterpret_cast<uintptr_t>(font));
    font->Release();  // the environment holds the only reference
  }
  if (out) *out = g_Environment;
  return 0;
}

void GUIB_Exit() {
  if (!g_Environment) return;
  W_ModuleCheck(W_TAG_GUIB_INIT);
  W_ModuleCheck(W_TAG_GUIB_CAPTIONS);
  delete g_Environment;
  // Null makes a second GUIB_Exit do nothing and lets a later GUIB_Init start afresh.
  g_Environment = nullptr;
  GUI_MultiLanguage::iExit();
}
