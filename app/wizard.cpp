// The wizard's start, its event handler with the Next and Previous tables and the step
// buttons' actions, the disk-space check, the extra programs and the end of the wizard.
#include <algorithm>
#include <string>

#include "app/app.h"
#include "app/inst_copy_page.h"
#include "app/inst_gui.h"
#include "app/inst_pages.h"
#include "app/inst_wizard.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_messagebox.h"
#include "installer/inst_temp.h"
#include "installer/inst_version.h"
#include "platform/w_file.h"
#include "platform/w_shell.h"
#include "platform/w_string.h"
#include "platform/w_system.h"
#include "textdb/ml_text.h"

INST_WizardState g_Wizard;

namespace {

// The not-enough-space message is built in a buffer of this many wide characters.
constexpr size_t kMessageChars = 4096;

const char* iText(unsigned slot) {
  const char* text = ML_GetString(slot);
  return text ? text : "";
}

bool iGiven(unsigned slot) { return INST_TextIsSet(ML_GetString(slot)) != 0; }

int32_t iNumber(unsigned slot, int32_t otherwise) {
  int32_t value = 0;
  return ML_GetNumber(slot, &value) ? value : otherwise;
}

// Starts the installed product in its own directory; it runs on after this program ends.
void iRunInstalledProduct() {
  char directory[W_MAX_PATH];
  W_GetPath(directory, sizeof directory, g_App.programToRun);
  // As the player's own program: not with the rights this program may run with.
  const W_Handle process = W_ProgramStartAsDesktopUser(g_App.programToRun, directory);
  if (process) W_ProgramClose(process);
}

int iStepButtonIndex(const c_GUIB_Window* widget) {
  for (int i = 0; i < INST_STEP_BUTTONS; ++i)
    if (widget && widget == static_cast<const c_GUIB_Window*>(g_App.frame.stepButtons[i])) return i;
  return -1;
}

c_INST_CopyPage* iCopyPage() { return dynamic_cast<c_INST_CopyPage*>(g_Wizard.pages[INST_PAGE_COPY]); }

// An unattended run says it where a system box would (standard error, the message log), on one
// line under the program's title.
void iReport(std::u16string text) {
  std::replace(text.begin(), text.end(), u'\n', u' ');
  const W_WChar* title = ML_GetStringW(300);
  W_MessageBoxW(text.c_str(), title ? title : u"", W_MB_OK);
}

void iShowMessage(const W_WChar* text) {
  if (APP_Unattended()) iReport(text);
  else if (g_App.mainWindow) GUIB_MessageBox(g_App.mainWindow, u"", text, GUIB_MB_OK, nullptr);
}

// The end of an unattended run, with its exit code.
void iEnd(int outcome) {
  g_App.outcome = outcome;
  g_App.running = false;
}

// Removes what the installation made so far: a cancelled, abandoned or failed copy keeps nothing.
// A repair's copy works in an installation that stays: what it mended so far stays with it.
void iRemovePartialInstallation() {
  if (g_Wizard.mend.repairing) return;
  INST_WizardInstallation installation;
  INST_GetInstallation(&installation);
  INST_Uninstall(&installation.record, 0, 0);
}

void iStopCopy() {
  if (c_INST_CopyPage* copy = iCopyPage(); copy && copy->IsUnderWay()) {
    copy->Cancel();
    iRemovePartialInstallation();
    g_App.outcome = APP_EXIT_CANCELLED;
  }
}

// Yes stops the copy, then does what was asked; No (or a box gone unanswered) lets it go on.
int iStopAnswered(c_GUIB_Window*, void* box, int code, uintptr_t answer, uintptr_t) {
  if (code != GUIB_MB_RESULT || !box || box != g_Wizard.stopQuestion) return 0;
  g_Wizard.stopQuestion = nullptr;
  if (answer != GUIB_MB_YES || g_Wizard.ended) return 1;
  if (g_Wizard.stopAction == INST_STOP_EXIT) {
    g_App.running = false;  // the end of the main loop stops the copy
  } else if (c_INST_CopyPage* copy = iCopyPage(); copy && copy->IsUnderWay()) {
    iStopCopy();
    INST_ShowPage(INST_PAGE_CANCELLED);
  }
  return 1;
}

// True when the copy is under way and the player is asked (or being asked) whether to stop it:
// the caller does nothing now. False: nothing to ask, go on at once.
bool iAskBeforeStopping(int action) {
  const c_INST_CopyPage* copy = iCopyPage();
  if (!g_App.askBeforeStopping || APP_Unattended() || !copy || !copy->IsUnderWay() || !g_App.mainWindow) return false;
  if (g_Wizard.stopQuestion) return true;
  g_Wizard.stopAction = action;
  const W_WChar* title = ML_IsSet(112) ? ML_GetStringW(112) : u"Stop the installation?";
  const W_WChar* text = ML_IsSet(113) ? ML_GetStringW(113)
                                      : u"The files are still being copied. Stop now? What has been copied is removed again.";
  g_Wizard.stopQuestion = GUIB_MessageBox(g_App.mainWindow, title, text, GUIB_MB_YES | GUIB_MB_NO, iStopAnswered);
  return true;
}

// The copy ended by itself while the question was open: there is nothing left to stop.
void iWithdrawStopQuestion() {
  c_GUIB_Window* box = g_Wizard.stopQuestion;
  g_Wizard.stopQuestion = nullptr;
  if (box) box->Close();
}

// The window's close box during the copy asks as the Exit button does.
int iMayClose(c_GUIB_MasterWindow*, void*) { return iAskBeforeStopping(INST_STOP_EXIT) ? 0 : 1; }

// The main program below the chosen directory: what the run button and the links start.
void iSetProgramToRun() {
  const int length = W_StrLen(g_Wizard.targetDir);
  const char* separator = length > 0 && g_Wizard.targetDir[length - 1] == '\\' ? "" : "\\";
  if (W_Format(g_App.programToRun, sizeof g_App.programToRun, "%s%s%s", g_Wizard.targetDir, separator, iText(400)) < 0)
    g_App.programToRun[0] = 0;
}

int iDrainMainWindow(void*) {
  return g_App.mainWindow ? W_DrainWindowMessages(reinterpret_cast<uintptr_t>(g_App.mainWindow->GetWindowHandle())) : 0;
}

// The extra programs chosen, each awaited, while the window is out of their way.
void iRunExtraPrograms() {
  if (!g_Wizard.firstExtraWanted && !g_Wizard.secondExtraWanted) return;
  if (g_App.mainWindow) g_App.mainWindow->ShowOutput(0);
  INST_SetMessageDrain(iDrainMainWindow, nullptr);
  if (g_Wizard.firstExtraWanted) INST_RunProgram(iText(301), nullptr);
  if (g_Wizard.secondExtraWanted) INST_RunProgram(iText(302), iText(303));
  INST_SetMessageDrain(nullptr, nullptr);
  if (g_App.mainWindow) g_App.mainWindow->ShowOutput(1);
}

int iAfterOptions() { return g_Wizard.natMissing ? 7 : 8; }

void iNext() {
  switch (g_Wizard.currentPage) {
    case 1: INST_ShowPage(2); break;
    case 2: INST_ShowPage(3); break;
    case 3:
      if (!INST_CheckDiskSpace()) break;
      INST_ShowPage(4);
      iSetProgramToRun();
      INST_OfferResume();
      break;
    case 4: INST_ShowPage(g_Wizard.firstExtraPresent ? 6 : iAfterOptions()); break;
    case 6: INST_ShowPage(iAfterOptions()); break;
    case 7: INST_ShowPage(8); break;
    case 8: INST_ShowPage(INST_PAGE_COPY); break;
    case INST_PAGE_COPY:
      if (iAskBeforeStopping(INST_STOP_CANCEL)) break;
      iStopCopy();
      INST_ShowPage(INST_PAGE_CANCELLED);
      break;
    case INST_PAGE_COPIED:
      iRunExtraPrograms();
      g_App.installed = true;
      INST_UpdateStepButtons(INST_PHASE_START);
      INST_ShowPage(INST_PAGE_INSTALLED);
      break;
    case INST_PAGE_FAILED:
      // What the copy made is gone already: the way back is the cancelled copy's.
      INST_CloseCopyPage();
      [[fallthrough]];
    case INST_PAGE_CANCELLED:
      INST_ShowPage(INST_PAGE_START);
      INST_UpdateStepButtons(INST_PHASE_START);
      break;
    case 15:
      if (g_Wizard.uninstallConfirmed) {
        INST_ShowPage(16);
      } else {
        INST_UpdateStepButtons(INST_PHASE_UNINSTALLED);
        INST_ShowPage(INST_PAGE_UNINSTALL_START);
      }
      break;
    case 16: {
      INST_WizardInstallation installation;
      INST_GetInstallation(&installation);
      INST_Uninstall(&installation.record, g_Wizard.keepSaves, g_Wizard.keepConfig);
      INST_ShowPage(INST_PAGE_REMOVED);
      break;
    }
    default: break;
  }
}

void iPrevious() {
  const bool first = g_Wizard.firstExtraPresent;
  switch (g_Wizard.currentPage) {
    case 2: INST_ShowPage(1); break;
    case 3: INST_ShowPage(2); break;
    case 4: INST_ShowPage(3); break;
    case 6: INST_ShowPage(4); break;
    case 7: INST_ShowPage(first ? 6 : 4); break;
    case 8: INST_ShowPage(g_Wizard.natMissing ? 7 : first ? 6 : 4); break;
    case 16: INST_ShowPage(15); break;
    default: break;
  }
}

void iClicked(c_GUIB_Window* widget) {
  if (widget && widget == g_App.frame.next) return iNext();
  if (widget && widget == g_App.frame.previous) return iPrevious();
  switch (iStepButtonIndex(widget)) {
    case INST_STEP_RUN:
      iRunInstalledProduct();
      g_App.running = false;
      break;
    case INST_STEP_INSTALL:
      INST_UpdateStepButtons(INST_PHASE_INSTALLING);
      INST_ShowPage(1);
      break;
    case INST_STEP_UNINSTALL:
      INST_UpdateStepButtons(INST_PHASE_UNINSTALLING);
      INST_ShowPage(15);
      break;
    // Texts of the data, held to the links' rule.
    case INST_STEP_DOCUMENT: INST_OpenLink(iText(306)); break;
    case INST_STEP_EXTRA_DOCUMENT: INST_OpenLink(iText(431)); break;
    case INST_STEP_EXIT:
      if (!iAskBeforeStopping(INST_STOP_EXIT)) g_App.running = false;
      break;
    default: break;
  }
}

// The uninstaller the Uninstall entry names is the running program: a silent start from the
// medium of an installed product must not remove it.
bool iRunningAsRegisteredUninstaller() {
  char uninstaller[W_MAX_PATH], running[W_MAX_PATH];
  if (!g_App.installDir[0] || W_Format(uninstaller, sizeof uninstaller, "%s\\%s", g_App.installDir, iText(407)) < 0 ||
      W_StrCopyN(running, sizeof running, g_App.programPath) < 0)
    return false;
  W_StrUpper(uninstaller);
  W_StrUpper(running);
  return W_StrCompare(uninstaller, running) == W_CMP_EQUAL;
}

// The removal nobody watches: confirmed, keeping what the command line asks to keep.
void iUninstallUnattended() {
  if (!iRunningAsRegisteredUninstaller()) {
    std::u16string text = ML_GetStringW(402) ? ML_GetStringW(402) : u"";
    text += u" is installed already; its own uninstaller removes it.";
    iReport(text);
    return iEnd(APP_EXIT_START_FAILED);
  }
  INST_UpdateStepButtons(INST_PHASE_UNINSTALLING);
  g_Wizard.uninstallConfirmed = 1;
  INST_ShowPage(16);
  g_Wizard.keepSaves = g_App.options.keepSaves;
  g_Wizard.keepConfig = g_App.options.keepConfig;
  iNext();
  iEnd(APP_EXIT_OK);
}

// The window of an unattended copy shows its progress and nothing to press.
void iShowProgressOnly() {
  for (c_GUIB_Button* button : g_App.frame.stepButtons)
    if (button) button->Show(0);
  if (g_App.frame.next) g_App.frame.next->Show(0);
  if (g_App.frame.previous) g_App.frame.previous->Show(0);
}

// The installation nobody watches: the pages' Next up to the copy page, with the choices the
// command line made; the copy page's notifications end the run.
void iInstallUnattended() {
  INST_UpdateStepButtons(INST_PHASE_INSTALLING);
  INST_ShowPage(1);
  for (int before = -1; g_Wizard.currentPage != INST_PAGE_COPY && g_Wizard.currentPage != before;) {
    before = g_Wizard.currentPage;
    iNext();
  }
  // Only the space check holds a page back; it has said why.
  if (g_Wizard.currentPage != INST_PAGE_COPY) return iEnd(APP_EXIT_NO_SPACE);
  iShowProgressOnly();
}

// /REPAIR, with the window or without: straight to the copy of what is missing or changed, from
// the medium or, for the installed uninstaller, from where the installation came.
void iStartRepair() {
  const int prepared = INST_PrepareRepair();
  if (prepared != INST_REPAIR_READY) {
    if (APP_Unattended()) iEnd(prepared == INST_REPAIR_DONE ? APP_EXIT_OK : APP_EXIT_START_FAILED);
    return;
  }
  INST_UpdateStepButtons(INST_PHASE_INSTALLING);
  INST_ShowPage(INST_PAGE_COPY);
  if (APP_Unattended()) iShowProgressOnly();
}

// How an unattended copy ended: the wizard's own step on, then the run's end.
void iCopyEndedUnattended(int code) {
  if (code == INST_NOTIFY_COPY_DONE) {
    // The game is installed; what is missing of it is said all the same.
    if (*INST_LinksNotMadeText()) iReport(INST_LinksNotMadeText());
    iNext();  // the extra programs chosen
    return iEnd(APP_EXIT_OK);
  }
  if (code == INST_NOTIFY_COPY_ERROR) {
    std::u16string text = ML_GetStringW(190) ? ML_GetStringW(190) : u"";
    text += u' ';
    text += INST_CopyFailureText();
    iReport(text);
    return iEnd(APP_EXIT_COPY_FAILED);
  }
}

}  // namespace

void INST_StartWizard() {
  g_Wizard = INST_WizardState{};
  g_Wizard.natMissing = !INST_HasNatHelper();
  int32_t versionLine = 0;
  if (!ML_GetNumber(421, &versionLine)) {
    W_MessageBox("Cannot detect main version line (421)", "Internal error", W_MB_OK);
    if (APP_Unattended()) iEnd(APP_EXIT_START_FAILED);  // nobody could close the empty window
    return;
  }
  g_App.editionKey = INST_EditionKey(versionLine);
  g_Wizard.firstExtraPresent = iGiven(301);
  g_Wizard.firstExtraWanted = g_Wizard.firstExtraPresent;
  g_Wizard.requiredSpace = iNumber(308, 0);
  g_Wizard.diskCount = iNumber(309, 1);
  if (g_App.options.noIcons) g_Wizard.desktopLink = g_Wizard.programLinks = 0;
  if (!APP_ExtrasAllowed()) g_Wizard.firstExtraWanted = 0;
  INST_BuildFrame();
  if (g_App.mainWindow) g_App.mainWindow->SetCloseQuery(iMayClose, nullptr);
  INST_BindWizardKeys();
  INST_ShowPage(g_App.installerMode == APP_MODE_INSTALLER ? INST_PAGE_START : INST_PAGE_UNINSTALL_START);
  INST_UpdateStepButtons(INST_PHASE_START);
  INST_FocusShownPage();
  if (g_App.options.repair) return iStartRepair();
  if (!APP_Unattended()) return;
  if (g_App.installerMode == APP_MODE_INSTALLER) iInstallUnattended();
  else iUninstallUnattended();
}

int INST_OnEvent(c_GUIB_Window* widget, void*, int code, uintptr_t, uintptr_t) {
  if (g_Wizard.ended) return 0;
  switch (code) {
    case GUIB_BN_CLICKED: iClicked(widget); break;
    case INST_NOTIFY_COPY_DONE:
      iWithdrawStopQuestion();
      INST_ShowPage(INST_PAGE_COPIED);
      g_App.installed = true;
      if (APP_Unattended()) iCopyEndedUnattended(code);
      break;
    case INST_NOTIFY_COPY_ERROR:
      iWithdrawStopQuestion();
      // Nothing of a failed copy stays behind: without an Uninstall entry nothing else could
      // remove it, and the next start would take it for no installation at all.
      iRemovePartialInstallation();
      INST_ShowPage(INST_PAGE_FAILED);
      if (APP_Unattended()) iCopyEndedUnattended(code);
      break;
    case INST_NOTIFY_COPY_ABANDONED: {
      iWithdrawStopQuestion();
      const c_INST_CopyPage* copy = iCopyPage();
      const bool diskMissing = copy && copy->GetMissingDisk();
      iRemovePartialInstallation();
      INST_ShowPage(INST_PAGE_CANCELLED);
      if (APP_Unattended()) iEnd(diskMissing ? APP_EXIT_DISK_MISSING : APP_EXIT_CANCELLED);
      break;
    }
    default: break;
  }
  INST_FocusShownPage();
  return 0;
}

void INST_EndWizard() {
  if (g_Wizard.ended) return;
  // The window went while the copy ran: it ends as the cancel button ends it.
  iStopCopy();
  g_Wizard.ended = true;
}

void INST_GetInstallation(INST_WizardInstallation* out) {
  if (g_Wizard.targetDir[0]) {
    W_StrCopyN(out->dir, sizeof out->dir, g_Wizard.targetDir);
  } else {
    // The uninstaller knows its installation by the folder its Uninstall entry names.
    W_StrCopyN(out->dir, sizeof out->dir, g_App.installDir);
  }
  W_StrCopyN(out->medium, std::min(sizeof out->medium, size_t(g_App.startDirLength) + 1), g_App.startDir);
  out->record = INST_Installation{out->dir,           g_App.programToRun,     g_App.editionKey,
                                  g_Wizard.desktopLink, g_Wizard.programLinks, g_App.languageNumber,
                                  g_App.distributionCode, out->medium};
}

bool INST_CheckDiskSpace() {
  // A refused pick (its path is too long) has said so on the page: there is nothing to check.
  if (auto* page = dynamic_cast<c_INST_DirectoryPage*>(g_Wizard.pages[INST_PAGE_DIRECTORY]))
    if (!page->GetTargetDirectory(g_Wizard.targetDir)) return false;
  char root[4] = "";
  W_StrCopyN(root, sizeof root, g_Wizard.targetDir);  // "C:\" of "C:\Games\Korvanta"
  W_DiskSpace space{};
  if (W_GetDiskFreeSpace(root, &space) != W_OK) {
    iShowMessage(ML_IsSet(58) ? ML_GetStringW(58) : u"The free space of the chosen drive cannot be read.");
    return false;
  }
  const uint64_t freeBytes = uint64_t(space.sectorsPerCluster) * space.bytesPerSector * space.freeClusters;
  const auto freeMegabytes = static_cast<uint32_t>(freeBytes >> 20);
  if (int64_t(freeMegabytes) >= g_Wizard.requiredSpace) return true;

  std::u16string message = ML_GetStringW(55) ? ML_GetStringW(55) : u"";
  message += u'\n';
  W_WChar needed[kMessageChars];
  ML_FormatSlotInt(needed, kMessageChars, 56, g_Wizard.requiredSpace);  // a text that does not fit is cut
  message += needed;
  if (message.size() >= kMessageChars) message.resize(kMessageChars - 1);
  iShowMessage(message.c_str());
  return false;
}
