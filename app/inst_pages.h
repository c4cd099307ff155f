// Application shell: the wizard's page classes. Most pages are a short list of items laid out
// by c_INST_ItemPage; the license page shows the agreement, the directory page gives the
// installation directory.
#pragma once

#include <cstdint>

#include "guib/widgets/guib_window.h"
#include "platform/w_base.h"

class c_GUIB_Button;
class c_GUIB_CheckBox;
class c_GUIB_Label;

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
  int32_t margin;  // left and right inset; 0: a tenth of the page width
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

// The license agreement: its title line.
class c_INST_LicensePage : public c_GUIB_Window {
 public:
  explicit c_INST_LicensePage(const GUIB_WindowParams* params);
  void Render() override {}
};

// The choice of the installation directory: the picked directory and the product's own
// subdirectory (text 404). Until something is picked it is the Program Files folder's.
class c_INST_DirectoryPage : public c_GUIB_Window {
 public:
  explicit c_INST_DirectoryPage(const GUIB_WindowParams* params);
  void Render() override {}
  // Copies the installation directory (W_MAX_PATH bytes).
  void GetTargetDirectory(char* out) const;
  // A directory was picked: the installation directory becomes it, a backslash and text 404.
  // False (nothing changes) when that does not fit in W_MAX_PATH.
  bool SelectDirectory(const char* picked);
  // The whole installation directory given on the command line (W_MAX_PATH bytes at most).
  void SetTargetDirectory(const char* dir);
  c_GUIB_Label* GetPathLabel() const { return m_PathLabel; }

 private:
  c_GUIB_Label* m_PathLabel = nullptr;
  char m_InstallDir[W_MAX_PATH] = "";
};
