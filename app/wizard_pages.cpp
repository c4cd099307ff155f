// The wizard's page table: what each page number shows (picture, buttons, caption) and holds
// (a page class or a list of items), and whether it is built once or anew on every visit.
#include <string>
#include <vector>

#include "app/app.h"
#include "app/inst_copy_page.h"
#include "app/inst_gui.h"
#include "app/inst_pages.h"
#include "app/inst_wizard.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_panel.h"
#include "installer/inst_installation.h"
#include "platform/w_string.h"
#include "textdb/ml_text.h"

namespace {

// What a page number shows around its content; slot 0 means hidden (buttons) or empty
// (caption).
struct PageRow {
  unsigned picture;
  unsigned caption;
  unsigned next;
  unsigned previous;
  bool anew;  // built anew on every visit, else once and kept
};

constexpr unsigned kNone = 0;

// Indexed by page number; page 10's picture, caption and Next depend on the extra programs.
constexpr PageRow kPages[INST_PAGE_COUNT] = {
    /* 0 */ {201, 29, kNone, kNone, false},
    /* 1 */ {202, 39, 13, kNone, false},
    /* 2 */ {203, 49, 11, 14, false},
    /* 3 */ {204, 59, 13, 14, false},
    /* 4 */ {205, 69, 13, 14, false},
    /* 5 */ {},
    /* 6 */ {207, 129, 13, 14, false},
    /* 7 */ {208, 139, 13, 14, false},
    /* 8 */ {209, 89, 10, 14, false},
    /* 9 */ {210, 119, 15, kNone, false},
    /* 10 */ {211, 98, 12, kNone, true},
    /* 11 */ {214, 199, 12, kNone, true},  // Next leads back to the start
    /* 12 */ {214, kNone, 12, kNone, true},
    /* 13 */ {201, 29, kNone, kNone, false},
    /* 14 */ {201, 29, kNone, kNone, false},
    /* 15 */ {214, kNone, 13, kNone, false},
    /* 16 */ {209, kNone, 13, 14, true},
    /* 17 */ {},
    /* 18 */ {222, kNone, kNone, kNone, true},
    /* 19 */ {},
};

bool iHoldsPage(int k) { return kPages[k].picture != kNone; }

const W_WChar* iTextW(unsigned slot) {
  const W_WChar* text = ML_GetStringW(slot);
  return text ? text : u"";
}

INST_PageItem iText(unsigned slot, int32_t anchor = 0, int32_t margin = 0) {
  return INST_PageItem{INST_ITEM_TEXT, iTextW(slot), anchor, nullptr, margin};
}
INST_PageItem iCheck(unsigned slot, int* bound) { return INST_PageItem{INST_ITEM_CHECK, iTextW(slot), 0, bound, 0}; }

// Page 11's second line: what failed and why. Lives as long as the page.
std::u16string g_FailureText;

// Why the copy failed, in the words of a slot when the data gives one.
const W_WChar* iFailureReason(int32_t failure) {
  struct Reason {
    int32_t failure;
    unsigned slot;
    const W_WChar* fallback;
  };
  static const Reason kReasons[] = {
      {INST_COPY_FAIL_SOURCE, 191, u"A file of the disk cannot be read: the disk is damaged."},
      {INST_COPY_FAIL_READ, 191, u"A file of the disk cannot be read: the disk is damaged."},
      {INST_COPY_FAIL_CHECKSUM, 191, u"A file of the disk cannot be read: the disk is damaged."},
      {INST_COPY_FAIL_WRITE, 192, u"A file cannot be written: the drive may be full."},
      {INST_COPY_FAIL_NAME, 193, u"The disk names a file outside the installation folder: the disk is damaged."},
      {INST_COPY_FAIL_TARGET, 194, u"A file cannot be made in the installation folder."},
      {INST_COPY_FAIL_MEMORY, 195, u"There is not enough memory for the copy."},
      {INST_COPY_FAIL_DISK, 196, u"The disk's archive cannot be read: the disk is damaged."},
      {INST_COPY_FAIL_TOO_LARGE, 198, u"The disk holds a file larger than 4 GB, more than this program can install."},
      {INST_COPY_FAIL_LINK, 187,
       u"A link stands in the installation folder where the copy would write: nothing behind it was touched."},
      {INST_COPY_FAIL_LONG_NAME, 189,
       u"The disk names a file whose name is too long to be installed in the installation folder."},
  };
  for (const Reason& reason : kReasons)
    if (reason.failure == failure) return ML_IsSet(reason.slot) ? iTextW(reason.slot) : reason.fallback;
  return nullptr;
}

// A disk without files for its number: text 197 (with one number, the disk's) or English.
std::u16string iEmptyDiskReason(int disk) {
  constexpr unsigned kSlot = 197;
  if (ML_IsSet(kSlot)) {
    W_WChar text[W_MAX_PATH];
    ML_FormatSlotInt(text, W_MAX_PATH, kSlot, disk);
    return text;
  }
  std::u16string text = u"The disk holds no files for disk ";
  for (const char c : std::to_string(disk)) text += char16_t(c);
  return text + u": the disk is damaged.";
}

// Page 11's last line: the failed copy was taken back; a failed repair leaves the installation
// as it was, with what it mended so far.
const W_WChar* iRemovedText() {
  if (g_Wizard.mend.repairing) return u"The installation stays as it was, with the files mended so far.";
  return ML_IsSet(188) ? iTextW(188) : u"What the installation had copied has been removed again.";
}

}  // namespace

const W_WChar* INST_LinksNotMadeText() {
  // The page shows this text while it lives: the same words stay in the same place.
  static std::u16string text;
  if (g_Wizard.linksNotMade.empty()) return u"";
  std::u16string now = ML_IsSet(95) ? iTextW(95) : u"These shortcuts could not be made:";
  now += u' ';
  now += g_Wizard.linksNotMade;
  if (now != text) text = std::move(now);
  return text.c_str();
}

const W_WChar* INST_CopyFailureText() {
  g_FailureText.clear();
  auto* copy = dynamic_cast<c_INST_CopyPage*>(g_Wizard.pages[INST_PAGE_COPY]);
  char name[W_MAX_PATH] = "";
  const int32_t failure = copy ? copy->GetFailure(name) : INST_COPY_FAIL_NONE;
  if (failure == INST_COPY_FAIL_EMPTY) {
    g_FailureText = iEmptyDiskReason(copy->GetCurrentDisk());
  } else {
    const W_WChar* reason = iFailureReason(failure);
    if (!reason) return u"";
    g_FailureText = reason;
  }
  g_FailureText += u'\n';
  for (const char* c = name; *c; ++c) g_FailureText += char16_t(static_cast<unsigned char>(*c));
  return g_FailureText.c_str();
}

namespace {

// Page 10: which of the extra programs will run.
struct CopiedLook {
  unsigned picture;  // kNone: the picture stays
  unsigned text;     // kNone: none
  unsigned caption;
  unsigned next;
};
CopiedLook iCopiedLook() {
  const bool first = g_Wizard.firstExtraWanted, second = g_Wizard.secondExtraWanted;
  if (first && second) return {kNone, 94, 99, 13};
  if (first) return {212, 92, 99, 13};
  if (second) return {213, 93, 99, 13};
  return {211, kNone, 98, 12};
}

std::vector<INST_PageItem> iItems(int k) {
  INST_WizardState& w = g_Wizard;
  switch (k) {
    case 0: return {iText(20)};
    case 1: return {iText(30), iText(31)};
    case 4: return {iText(60, 4), iCheck(61, &w.desktopLink), iCheck(62, &w.programLinks), INST_PageItem{}};
    case 6:
      return {INST_PageItem{INST_ITEM_HEADING, iTextW(125), 0, nullptr, 0}, iText(120, 0, 15), iText(121, 0, 3),
              iText(122), iCheck(123, &w.firstExtraWanted)};
    case 7:
      if (INST_TextIsSet(ML_GetString(302))) {
        w.secondExtraWanted = APP_ExtrasAllowed() ? 1 : 0;
        return {iText(130, 4), iCheck(131, &w.secondExtraWanted), iText(132, 8)};
      }
      w.secondExtraWanted = 0;
      return {iText(135, 4), iText(136),
              INST_PageItem{INST_ITEM_LINK, iTextW(304), 0, const_cast<char*>(ML_GetString(305)), 0}};
    case 8: return {iText(80, 4), iText(81)};
    case 10: {
      std::vector<INST_PageItem> items{iText(90)};
      if (const unsigned text = iCopiedLook().text) items.push_back(iText(text));
      if (*INST_LinksNotMadeText()) items.push_back(INST_PageItem{INST_ITEM_TEXT, INST_LinksNotMadeText(), 0, nullptr, 0});
      return items;
    }
    case 11:
      return {iText(190, 4), INST_PageItem{INST_ITEM_TEXT, INST_CopyFailureText(), 0, nullptr, 0},
              INST_PageItem{INST_ITEM_TEXT, iRemovedText(), 0, nullptr, 0}};
    case 12: return {iText(170)};
    case 13: return {iText(21)};
    case 14: return {iText(22)};
    case 15: return {iText(140, 4), iCheck(141, &w.uninstallConfirmed)};
    case 16: return {iText(180, 4), iCheck(181, &w.keepConfig), iCheck(182, &w.keepSaves)};
    case 18: return {iText(160, 4), iText(161), iText(162)};
    default: return {};
  }
}

c_GUIB_Window* iBuild(int k, GUIB_WindowParams* params) {
  switch (k) {
    case INST_PAGE_LICENSE: return new c_INST_LicensePage(params);
    case INST_PAGE_DIRECTORY: {
      auto* page = new c_INST_DirectoryPage(params);
      if (g_App.options.dir[0]) page->SetTargetDirectory(g_App.options.dir);
      return page;
    }
    case INST_PAGE_COPY: return new c_INST_CopyPage(params);
    default: {
      const std::vector<INST_PageItem> items = iItems(k);
      return new c_INST_ItemPage(params, items.data(), int(items.size()));
    }
  }
}

// Whether the run shows page k: an attended run every page, a silent one only the copy's
// progress, a very silent one nothing.
bool iShown(int k) {
  switch (g_App.options.ui) {
    case APP_UI_NORMAL: return true;
    case APP_UI_SILENT: return k == INST_PAGE_COPY;
    default: return false;
  }
}

// A page the run does not show is passed over: nothing of it is built, loaded or drawn, and what
// the wizard takes from it is set as the page sets it.
void iPassOver(int k, GUIB_WindowParams* params) {
  switch (k) {
    case INST_PAGE_DIRECTORY:
      if (g_App.options.dir[0]) W_StrCopyN(g_Wizard.targetDir, sizeof g_Wizard.targetDir, g_App.options.dir);
      else INST_ProposedDirectory(g_Wizard.targetDir);
      break;
    case INST_PAGE_COPY:
      // It drives the copy, so it is there, hidden: nothing of it is drawn.
      if (!g_Wizard.pages[k]) g_Wizard.pages[k] = iBuild(k, params);
      g_Wizard.pages[k]->Show(0);
      break;
    default:
      iItems(k);  // what building its items sets (the second extra program's choice)
      break;
  }
}

void iSetButton(c_GUIB_Button* button, unsigned slot) {
  if (!button) return;
  button->Show(slot != kNone);
  if (slot != kNone) button->SetText(iTextW(slot));
}

}  // namespace

void INST_CloseCopyPage() {
  if (c_GUIB_Window*& copy = g_Wizard.pages[INST_PAGE_COPY]) {
    copy->Close();
    copy = nullptr;
  }
}

void INST_ShowPage(int k) {
  if (k < 0 || k >= INST_PAGE_COUNT) return;
  INST_WizardState& w = g_Wizard;
  const INST_Frame& frame = g_App.frame;
  if (w.currentPage >= 0 && w.currentPage < INST_PAGE_COUNT && w.pages[w.currentPage])
    w.pages[w.currentPage]->Show(0);
  w.currentPage = k;
  INST_PageShown();
  if (!iHoldsPage(k)) return;

  const GUIB_Rect& rect = k == 6 ? frame.tallPage : frame.normalPage;
  // Without a frame (nothing is shown) the pages go straight below the window.
  c_GUIB_Window* parent = frame.background;
  if (!parent) parent = g_App.mainWindow;
  GUIB_WindowParams params = GUIB_MakeParams(parent, g_App.environment, rect.left, rect.top,
                                             rect.right - rect.left, rect.bottom - rect.top);
  params.handler = INST_OnEvent;
  if (k == INST_PAGE_REMOVED) {
    g_App.installed = false;
    INST_UpdateStepButtons(INST_PHASE_UNINSTALLED);
  }
  if (k == INST_PAGE_CANCELLED) INST_CloseCopyPage();
  if (!iShown(k)) return iPassOver(k, &params);

  if (frame.pictureFrame) frame.pictureFrame->Show(k != 6);
  PageRow row = kPages[k];
  if (k == INST_PAGE_COPIED) {
    const CopiedLook look = iCopiedLook();
    row.picture = look.picture;
    row.caption = look.caption;
    row.next = look.next;
  }
  if (row.picture != kNone) INST_SetPicture(row.picture);
  iSetButton(frame.next, row.next);
  iSetButton(frame.previous, row.previous);
  if (frame.caption) frame.caption->SetText(row.caption != kNone ? iTextW(row.caption) : u"");

  if (c_GUIB_Window*& page = w.pages[k]) {
    if (!row.anew) {
      page->Show(1);
      return;
    }
    page->ReleaseFromParent();
    page = nullptr;
  }
  w.pages[k] = iBuild(k, &params);
}
