// c_INST_DirectoryPage: the installation directory, made of the directory picked in the browser
// of the fixed drives and the product's own subdirectory (text 404).
#include <string>

#include "app/inst_pages.h"
#include "guib/graphics/guib_font.h"
#include "guib/widgets/guib_filebrowser.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/widget_draw.h"
#include "installer/inst_temp.h"
#include "platform/w_file.h"
#include "platform/w_string.h"
#include "textdb/ml_text.h"

namespace {

// Fixed drives only: unknown, removable, network, CD-ROM and RAM drives are left out.
constexpr uint32_t kNotFixed = GUIB_DRIVE_UNKNOWN | GUIB_DRIVE_REMOVABLE | GUIB_DRIVE_NETWORK | GUIB_DRIVE_CDROM |
                               GUIB_DRIVE_RAM;
constexpr unsigned kTooLongSlot = 54;
constexpr const W_WChar* kTooLong = u"The path of this folder is too long. Please choose another folder.";

// The font of the path and the folder names: a system font kept open, its glyphs made as needed.
c_GUIB_Font* iPathFont() {
  GUIB_LogFont logFont{};
  logFont.height = -12;
  logFont.weight = 400;
  logFont.charSet = 1;
  logFont.outPrecision = 3;
  logFont.clipPrecision = 2;
  logFont.quality = 1;
  logFont.pitchAndFamily = 0x22;
  W_StrCopyN(logFont.faceName, sizeof logFont.faceName, "MS UI Gothic");
  // Drawn as wide characters: the names are widened from the OEM code page already, and the
  // language's "free" (text 57) may be in any script, which the OEM code page would turn to "?".
  const GUIB_FontDefinition definition{sizeof logFont, &logFont, GUIB_FontOptions{0, 0, 0}};
  return new c_GUIB_Font(&definition);
}

// "<directory>\<text 404>", or false when it does not fit.
bool iInstallDirectory(const char* directory, char* out) {
  const char* product = ML_GetString(404);
  const int length = W_StrLen(directory);
  const char* separator = length > 0 && directory[length - 1] == '\\' ? "" : "\\";
  return W_Format(out, W_MAX_PATH, "%s%s%s", directory, separator, product ? product : "") >= 0;
}

// The width the label's font gives the text on one line.
int32_t iWidth(c_GUIB_Font* font, const W_WChar* text) {
  GUIB_Rect r{0, 0, 0, 0};
  font->GetTextRectW(text, &r, GUIB_TA_LEFT | GUIB_TA_TOP);
  return r.right;
}

// A path wider than the label shows its end after "...": the end names the product's folder,
// the part the player checks.
std::u16string iFitted(const c_GUIB_Label* label, const W_WChar* path) {
  const c_GUIB_iCaptionFont font(label);
  int32_t w = 0, h = 0;
  label->GetSize(&w, &h);
  const int32_t room = (label->GetLook() & GUIB_LOOK_FRAME) ? w - 7 : w;  // the frame's insets
  std::u16string text = path;
  if (!font.Get() || iWidth(font.Get(), path) <= room) return text;
  for (size_t cut = 1; cut < text.size(); ++cut) {
    const std::u16string shown = u"..." + text.substr(cut);
    if (iWidth(font.Get(), shown.c_str()) <= room) return shown;
  }
  return u"...";
}

}  // namespace

c_INST_DirectoryPage::c_INST_DirectoryPage(const GUIB_WindowParams* params) : c_GUIB_Window(params) {
  iDropSurface();
  const int32_t W = m_Rect.right, H = m_Rect.bottom, S = INST_ElementSize(m_Environment);
  INST_PageTitle(this, 50, iPageHandler, this);
  c_GUIB_Font* font = iPathFont();

  GUIB_WindowParams label = GUIB_MakeParams(this, m_Environment, 0, S - 1, W, S);
  label.handler = iPageHandler;
  label.handlerData = this;
  m_PathLabel = new c_GUIB_Label(&label);
  m_PathLabel->SetBgColour(GUIB_COL_SURFACE, m_BgColour[GUIB_COL_FIELD]);
  m_PathLabel->SetFont(font, 0);
  char proposed[W_MAX_PATH];
  INST_ProposedDirectory(proposed);
  SetTargetDirectory(proposed);

  GUIB_WindowParams browser = GUIB_MakeParams(this, m_Environment, 0, 2 * S - 2, W, H - 2 * S + 3);
  browser.handler = iPageHandler;
  browser.handlerData = this;
  m_Browser = new c_GUIB_FileBrowser(&browser);
  m_Browser->ShowDrives(kNotFixed, GUIB_FB_FOLDERS);
  m_Browser->SetTreeFont(font, 0);
  font->Release();
}

void INST_ProposedDirectory(char* out) {
  char programFiles[W_MAX_PATH];
  if (!INST_DefaultProgramFiles(programFiles, sizeof programFiles) || !iInstallDirectory(programFiles, out)) out[0] = 0;
}

bool c_INST_DirectoryPage::GetTargetDirectory(char* out) const {
  W_StrCopyN(out, W_MAX_PATH, m_InstallDir);
  return !m_Refused;
}

bool c_INST_DirectoryPage::SelectDirectory(const char* picked) {
  char directory[W_MAX_PATH];
  if (!picked || !iInstallDirectory(picked, directory)) {
    // The path is not cut: a shortened one would install somewhere the user did not pick.
    m_Refused = true;
    m_PathLabel->SetText(ML_IsSet(kTooLongSlot) ? ML_GetStringW(kTooLongSlot) : kTooLong);
    return false;
  }
  SetTargetDirectory(directory);
  return true;
}

void c_INST_DirectoryPage::SetTargetDirectory(const char* dir) {
  W_StrCopyN(m_InstallDir, sizeof m_InstallDir, dir);
  m_Refused = false;
  // The names come from the file system, in its OEM code page.
  W_WChar wide[W_MAX_PATH];
  if (W_OemToWide(wide, W_MAX_PATH, m_InstallDir) < 0) W_StrToWStr(wide, m_InstallDir);
  m_PathLabel->SetText(iFitted(m_PathLabel, wide).c_str());
}

int c_INST_DirectoryPage::iPageHandler(c_GUIB_Window*, void* data, int code, uintptr_t param1, uintptr_t) {
  auto* page = static_cast<c_INST_DirectoryPage*>(data);
  if (code != GUIB_FB_SELECTED) return 0;
  char picked[W_MAX_PATH];
  const auto* item = reinterpret_cast<const GUIB_TreeItem*>(param1);
  if (page->m_Browser->GetNodePath(item, picked, sizeof picked) < 0) {
    page->SelectDirectory(nullptr);
    return 0;
  }
  page->SelectDirectory(picked);
  return 0;
}
