// The license page's title and the directory page's installation directory.
#include "app/inst_pages.h"
#include "guib/widgets/guib_label.h"
#include "installer/inst_temp.h"
#include "platform/w_string.h"
#include "textdb/ml_text.h"

namespace {

constexpr GUIB_Colour kTitleColour = 0xFFE7E3CE;

// The preset 16 is the result if the property call leaves the variable unwritten.
int32_t iElementSize(c_GUIB_Environment* env) {
  uintptr_t size = 16;
  env->GetProperty(GUIB_EP_ELEMENT_SIZE, &size);
  return int32_t(size);
}

// Makes a title one element high across the page's full width, at its top edge; neither
// constructor keeps the returned pointer.
c_GUIB_Label* iTitle(c_GUIB_Window* page, unsigned slot) {
  GUIB_WindowParams params = GUIB_MakeParams(page, page->GetEnvironment(), 0, 0, page->GetRect().right,
                                             iElementSize(page->GetEnvironment()));
  auto* title = new c_GUIB_Label(&params);
  title->SetTextFormat(0x30);
  title->SetTextColour(GUIB_COL_NORMAL, kTitleColour);
  const W_WChar* text = ML_GetStringW(slot);
  title->SetText(text ? text : u"");
  return title;
}

// "<directory>\<text 404>", or false when it does not fit.
bool iInstallDirectory(const char* directory, char* out) {
  // A directory that already ends in a backslash gets no second one: "C:\" and a text of "Game"
  // give "C:\Game", "C:\Games" gives "C:\Games\Game". Without the text, the result ends at the
  // separator.
  const char* product = ML_GetString(404);
  const int length = W_StrLen(directory);
  const char* separator = length > 0 && directory[length - 1] == '\\' ? "" : "\\";
  return W_Format(out, W_MAX_PATH, "%s%s%s", directory, separator, product ? product : "") >= 0;
}

}  // namespace

c_INST_LicensePage::c_INST_LicensePage(const GUIB_WindowParams* params) : c_GUIB_Window(params) {
  iDropSurface();
  iTitle(this, 40);
}

c_INST_DirectoryPage::c_INST_DirectoryPage(const GUIB_WindowParams* params) : c_GUIB_Window(params) {
  iDropSurface();
  iTitle(this, 50);
  const int32_t S = iElementSize(m_Environment);
  // Starts one pixel above the title's lower edge, so the two overlap by a row: with S = 16 the
  // title covers rows 0 to 15 and this label starts at 15.
  GUIB_WindowParams label = GUIB_MakeParams(this, m_Environment, 0, S - 1, m_Rect.right, S);
  m_PathLabel = new c_GUIB_Label(&label);
  m_PathLabel->SetBgColour(GUIB_COL_SURFACE, m_BgColour[GUIB_COL_FIELD]);
  char programFiles[W_MAX_PATH];
  // The order matters: programFiles is read only once it has been filled. SelectDirectory stores
  // and shows its own result, so only failure is handled here, with an empty path.
  if (!INST_DefaultProgramFiles(programFiles, sizeof programFiles) || !SelectDirectory(programFiles)) {
    m_InstallDir[0] = 0;
    m_PathLabel->SetText(m_InstallDir);
  }
}

void c_INST_DirectoryPage::GetTargetDirectory(char* out) const { W_StrCopyN(out, W_MAX_PATH, m_InstallDir); }

// Builds the path in a local buffer first, so a null or too long pick leaves the stored directory
// and the label as they were.
bool c_INST_DirectoryPage::SelectDirectory(const char* picked) {
  char directory[W_MAX_PATH];
  if (!picked || !iInstallDirectory(picked, directory)) return false;
  W_StrCopy(m_InstallDir, directory);
  m_PathLabel->SetText(m_InstallDir);
  return true;
}

// Takes the path as it is, without appending the product's folder as SelectDirectory does.
void c_INST_DirectoryPage::SetTargetDirectory(const char* dir) {
  W_StrCopyN(m_InstallDir, sizeof m_InstallDir, dir);
  m_PathLabel->SetText(m_InstallDir);
}
