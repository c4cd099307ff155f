// Application shell: the wizard. Numbered pages shown one at a time in the frame's page area,
// the Next and Previous buttons, and the step buttons; its handler moves between the pages and
// starts the work (the disk-space check, the copy, the extra programs, the removal).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "guib/widgets/guib_window.h"
#include "installer/inst_installation.h"
#include "installer/inst_verify.h"
#include "platform/w_base.h"

class c_GUIB_Button;

inline constexpr int INST_PAGE_COUNT = 20;
inline constexpr int INST_NO_PAGE = 1000;

// Pages with a role of their own.
inline constexpr int INST_PAGE_START = 0;
inline constexpr int INST_PAGE_LICENSE = 2;
inline constexpr int INST_PAGE_DIRECTORY = 3;
inline constexpr int INST_PAGE_COPY = 9;
inline constexpr int INST_PAGE_COPIED = 10;
inline constexpr int INST_PAGE_FAILED = 11;
inline constexpr int INST_PAGE_CANCELLED = 12;
inline constexpr int INST_PAGE_INSTALLED = 13;
inline constexpr int INST_PAGE_UNINSTALL_START = 14;
inline constexpr int INST_PAGE_REMOVED = 18;

// Notifications of the copy page to the wizard (param1 and param2 0).
inline constexpr int INST_NOTIFY_COPY_DONE = static_cast<int>(0x8000000Cu);
inline constexpr int INST_NOTIFY_COPY_ERROR = static_cast<int>(0x8000000Du);
inline constexpr int INST_NOTIFY_COPY_ABANDONED = static_cast<int>(0x8000000Eu);

// A copy that mends what is there (inst_verify.h): a repair of the installed product, or an
// installation that goes on where an earlier one stopped. Inactive for a plain installation.
struct INST_Mend {
  bool active = false;
  bool repairing = false;  // nothing is registered afterwards, and nothing removed on failure
  INST_Record record;      // what the record says is whole
  INST_CopyPlan plan{};
  std::vector<int> disks;  // the disks to copy, in order; empty: all of them
  // A repair's files that the registration copied in from the medium (disk 0 in the record).
  std::vector<std::string> registered;
};

// The wizard's state, kept beside the application state. The ints are bound to the check boxes
// of the option pages, which write them as they are clicked.
struct INST_WizardState {
  int currentPage = INST_NO_PAGE;
  // Owned by the background panel; a page built anew replaces its entry.
  c_GUIB_Window* pages[INST_PAGE_COUNT] = {};
  int desktopLink = 1;
  int programLinks = 1;
  bool firstExtraPresent = false;
  int firstExtraWanted = 0;
  int secondExtraWanted = 0;
  bool natMissing = false;
  int uninstallConfirmed = 0;
  int keepConfig = 1;
  int keepSaves = 1;
  int requiredSpace = 0;  // MB
  int diskCount = 1;
  char targetDir[W_MAX_PATH] = "";
  // Set once the main loop has ended: the pages are going and nothing reacts any more.
  bool ended = false;
  // The open question whether to stop the copy (no reference: it closes itself), and what a
  // Yes does (INST_STOP_*).
  c_GUIB_Window* stopQuestion = nullptr;
  int stopAction = 0;
  // The names of the links the registration could not make (INST_Register), or empty.
  std::u16string linksNotMade;
  INST_Mend mend;
  c_GUIB_Window* resumeQuestion = nullptr;  // open while the player is asked whether to go on
};

// What stopping the copy leads to once the player agreed: the cancelled page, or the end.
inline constexpr int INST_STOP_CANCEL = 1;
inline constexpr int INST_STOP_EXIT = 2;

extern INST_WizardState g_Wizard;

// Shows page k (below INST_PAGE_COUNT; others are ignored): its picture, buttons and caption,
// and its object, built now or shown again.
void INST_ShowPage(int k);

// Closes the copy page (deferred destruction) and forgets it, so that a new attempt at the
// installation builds a new one: after a cancelled, abandoned or failed copy.
void INST_CloseCopyPage();

// The end of the main loop, before the shutdown: a copy still under way (the window was closed)
// is stopped and what it made removed, as its cancel button does; afterwards events are ignored.
void INST_EndWizard();

// The installation the wizard works on: the target directory and the program to run, with the
// wizard's link choices and the chosen language. `dir` holds the directory the record names.
struct INST_WizardInstallation {
  char dir[W_MAX_PATH];
  char medium[W_MAX_PATH];  // the start directory: where the disks came from
  INST_Installation record;
};
void INST_GetInstallation(INST_WizardInstallation* out);

// Page 11's second line: why the copy failed and the file concerned; empty when the copy page
// knows no reason. Valid until the next call.
const W_WChar* INST_CopyFailureText();

// What the end page (10) and an unattended run say when links could not be made: text 95
// (English when the language has none) and the links' names; empty when every link was made.
// Valid until the next call.
const W_WChar* INST_LinksNotMadeText();

// The free-space check of Next on the directory page: reads the target directory from the page
// and compares the free space of its drive with the required space. On a shortage, or when the
// free space cannot be read, a message box says so and the result is false; false too while the
// page refuses its pick.
bool INST_CheckDiskSpace();

// ---- Mending (mend.cpp) -----------------------------------------------------------------------
// /REPAIR: checks the installed product and plans the copy of what is missing or changed from
// the disks that hold it. INST_REPAIR_READY (the copy page may start), INST_REPAIR_DONE (whole,
// or mended without the disks) or INST_REPAIR_IMPOSSIBLE (not installed, no record); the last two
// have said so.
inline constexpr int INST_REPAIR_READY = 0;
inline constexpr int INST_REPAIR_DONE = 1;  // nothing (more) to copy from the disks
inline constexpr int INST_REPAIR_IMPOSSIBLE = 2;
int INST_PrepareRepair();
// The end of a repair's copy: the registration's own files that need it are copied again.
void INST_FinishRepair();
// After the directory page: an installation into the chosen folder that stopped before its end
// (its record lacks the end line, and there is no Uninstall entry) is gone on with: at once in an
// unattended run, after asking the player (Yes / No) otherwise. A plain installation otherwise.
void INST_OfferResume();
// The plan of the copy page about to start, or null for a plain copy.
const INST_CopyPlan* INST_MendPlan();

// ---- By keyboard ------------------------------------------------------------------------------
// The main window's keys: Enter presses the default button, Escape the Exit button; the focus
// frame is shown once a key was pressed.
void INST_BindWizardKeys();
// A page was shown: once the event that showed it is done (the step buttons are set by then),
// INST_FocusShownPage puts the focus on its first control that is not a button (a link), or on
// the default button; a message box the page opened keeps the focus.
void INST_PageShown();
void INST_FocusShownPage();
// Next where it is shown; on the start page Install (installer) or Uninstall (uninstaller);
// otherwise Exit. Null when none of them can be pressed.
c_GUIB_Button* INST_DefaultButton();
