// Application shell: the wizard's page classes. Most pages are a short list of items laid out
// by c_INST_ItemPage; the license page shows the agreement, the directory page gives the
// installation directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "guib/widgets/guib_window.h"
#include "platform/w_base.h"

class c_GUIB_Button;
class c_GUIB_CheckBox;
class c_GUIB_FileBrowser;
class c_GUIB_Label;
class c_GUIB_Panel;
class c_GUIB_ScrollBar;

// Kinds of page items; any other kind is an empty item of height 0 that still takes a share of
// the free height.
inline constexpr int32_t INST_ITEM_TEXT = 1;
inline constexpr int32_t INST_ITEM_HEADING = 2;
inline constexpr int32_t INST_ITEM_CHECK = 3;
inline constexpr int32_t INST_ITEM_LINK = 4;

inline constexpr int INST_MAX_PAGE_ITEMS = 20;

struct INST_PageItem {
  int32_t kind;
  const W_WChar* text;  // lives as long as the page (slot texts do)
  // On the first item non-zero pins it to the top, on the last to the bottom.
  int32_t anchor;
  // A check box's int (its state), a link's narrow target; they live as long as the page.
  void* binding;
  int32_t margin;  // left and right inset; 0: a tenth of the page width; never below the check-box indent
};

// A page of items stacked from top to bottom with the free height spread evenly between them.
// Check boxes write their state into their bound int when clicked; links open their target.
class c_INST_ItemPage : public c_GUIB_Window {
 public:
  // Takes at most INST_MAX_PAGE_ITEMS items; the array is only read here.
  c_INST_ItemPage(const GUIB_WindowParams* params, const INST_PageItem* items, int count);
  ~c_INST_ItemPage() override;
  void Render() override;

  struct Check {
    c_GUIB_CheckBox* box;
    int* bound;
  };
  struct Link {
    c_GUIB_Button* button;
    const char* target;
  };
  int GetCheckCount() const { return m_CheckCount; }
  const Check& GetCheck(int i) const { return m_Checks[i]; }
  int GetLinkCount() const { return m_LinkCount; }
  const Link& GetLink(int i) const { return m_Links[i]; }

 private:
  static int iItemHandler(c_GUIB_Window* sender, void* page, int code, uintptr_t param1, uintptr_t param2);
  void iCreate(const INST_PageItem& item, int32_t x, int32_t y, int32_t width, int32_t height);

  Check* m_Checks = nullptr;
  int m_CheckCount = 0;
  Link* m_Links = nullptr;
  int m_LinkCount = 0;
};

// The title line of the license and directory pages: a label across the page, one element high,
// with the wide text of the slot.
c_GUIB_Label* INST_PageTitle(c_GUIB_Window* page, unsigned slot, GUIB_Handler handler, void* data);
// The environment's element size (property 22): the height of a title line and a scroll bar.
int32_t INST_ElementSize(c_GUIB_Environment* env);

// The license file of a language is read up to this size; a longer file is shown cut there.
inline constexpr uint32_t INST_LICENSE_MAX_BYTES = 256 * 1024;

// Whether a link may open its target, a text of the data: a web address (http or https, no
// blanks) or an existing document of a kind that is only viewed (.txt, .htm, .html, .pdf, .rtf,
// .doc). Anything else (a program or script, with or without arguments, any other kind of file,
// a name the shell would search for) is not opened.
bool INST_LinkTargetAllowed(const char* target);
// Opens the target with the shell (maximised) when INST_LinkTargetAllowed takes it: what the item
// page's links and the Read me and Forum step buttons do. True when it was handed over.
bool INST_OpenLink(const char* target);

// The license agreement of the chosen language: the title line and the license text, of which
// the text panel shows the part the scroll bar points at. The text is drawn only in a band a few
// panel heights tall around that part, drawn anew when the bar moves past it, so the page's
// memory does not grow with the text's length.
class c_INST_LicensePage : public c_GUIB_Window {
 public:
  explicit c_INST_LicensePage(const GUIB_WindowParams* params);
  ~c_INST_LicensePage() override;
  void Render() override {}

  c_GUIB_Label* GetTitle() const { return m_Title; }
  // Null when the text fits the page.
  c_GUIB_ScrollBar* GetScrollBar() const { return m_ScrollBar; }
  // Its picture is the part of the text shown.
  c_GUIB_Panel* GetTextPanel() const { return m_TextPanel; }

 private:
  static int iScrollHandler(c_GUIB_Window* sender, void* page, int code, uintptr_t param1, uintptr_t param2);
  // The text panel's picture: the text from the row on, as far as the panel reaches.
  void iShowFrom(int32_t row);
  // Draws the band anew around the rows from `row` on, `shown` of them.
  void iDrawBand(int32_t row, int32_t shown);

  c_GUIB_Label* m_Title = nullptr;
  c_GUIB_ScrollBar* m_ScrollBar = nullptr;
  c_GUIB_Panel* m_TextPanel = nullptr;
  std::u16string m_Text;
  // The rectangle the whole text is laid out in: its wrapping width plus 5, and the larger of
  // the text's and the panel's height.
  int32_t m_TextWidth = 0;
  int32_t m_TextHeight = 0;
  c_GUIB_Bitmap* m_Band = nullptr;  // owned reference; rows m_BandTop on of the whole text
  int32_t m_BandTop = 0;
};

// The license text of a file's bytes: UTF-16LE after a byte-order mark, else the bytes up to the
// first zero, each widened to the unit of its value.
std::u16string INST_LicenseText(const char* bytes, size_t size);

// The choice of the installation directory: a directory picked in the browser of the fixed
// drives, followed by the product's own subdirectory (text 404). Until something is picked it
// is the Program Files folder's.
class c_INST_DirectoryPage : public c_GUIB_Window {
 public:
  explicit c_INST_DirectoryPage(const GUIB_WindowParams* params);
  void Render() override {}
  // Copies the installation directory (W_MAX_PATH bytes). False while the last pick was refused
  // (its path does not fit): there is no installation directory to go on with.
  bool GetTargetDirectory(char* out) const;
  // A directory was picked: the installation directory becomes it, a backslash and text 404.
  // When that does not fit in W_MAX_PATH the pick is refused and the path label says so.
  bool SelectDirectory(const char* picked);
  // The whole installation directory given on the command line (W_MAX_PATH bytes at most).
  void SetTargetDirectory(const char* dir);
  c_GUIB_Label* GetPathLabel() const { return m_PathLabel; }
  c_GUIB_FileBrowser* GetBrowser() const { return m_Browser; }

 private:
  static int iPageHandler(c_GUIB_Window* sender, void* page, int code, uintptr_t param1, uintptr_t param2);

  c_GUIB_Label* m_PathLabel = nullptr;
  c_GUIB_FileBrowser* m_Browser = nullptr;
  char m_InstallDir[W_MAX_PATH] = "";
  bool m_Refused = false;
};

// The installation directory the directory page proposes before anything is picked, in `out`
// (W_MAX_PATH bytes): the Program Files folder and text 404; empty when there is no such folder
// or the path does not fit.
void INST_ProposedDirectory(char* out);
