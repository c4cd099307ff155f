// The wizard's mending copies: /REPAIR of the installed product, and going on with an
// installation that stopped (a power cut, a crash) instead of copying every disk again.
#include <algorithm>
#include <string>

#include "app/app.h"
#include "app/inst_wizard.h"
#include "guib/widgets/guib_messagebox.h"
#include "guib/widgets/guib_master.h"
#include "installer/inst_copy.h"
#include "platform/w_file.h"
#include "platform/w_registry.h"
#include "platform/w_string.h"
#include "platform/w_system.h"
#include "textdb/ml_text.h"

namespace {

constexpr unsigned kTextResumeTitle = 117;
constexpr unsigned kTextResumeQuestion = 118;

void iSay(const W_WChar* text) {
  if (APP_Unattended() || !g_App.mainWindow) {
    const W_WChar* title = ML_GetStringW(300);
    W_MessageBoxW(text, title ? title : u"", W_MB_OK);
  } else {
    GUIB_MessageBox(g_App.mainWindow, u"", text, GUIB_MB_OK, nullptr);
  }
}

// Whether disk N's archive stands in the folder (ending in a backslash).
bool iHoldsDisk(const std::string& folder, int disk) {
  char name[32];
  W_Format(name, sizeof name, "%s%02d.%s", "disk", disk, "cbf");
  return W_GetFileAttributes((folder + name).c_str()) != W_INVALID_ATTRIBUTES;
}

// The folder the installation came from, as its Uninstall entry names it, or empty.
std::string iInstallSource() {
  const char* name = ML_GetString(401);
  const std::string key = std::string(INST_UNINSTALL_KEY) + (name ? name : "");
  const W_Handle entry = W_RegOpenKey(key.c_str());
  if (!entry) return {};
  char value[W_MAX_PATH + 1] = "";
  const bool read = W_RegGetValue(entry, "InstallSource", value, W_MAX_PATH) == W_OK;
  W_RegCloseKey(entry);
  value[W_MAX_PATH] = 0;
  const std::string folder = read ? value : "";
  return !folder.empty() && folder.back() == '\\' ? folder : std::string();
}

// The disks are looked for beside the program; a repair started from the installation (its
// uninstaller, as the list of installed programs starts it) finds them where the installation
// came from instead.
void iChooseDiskFolder(int firstDisk) {
  g_App.diskDir[0] = 0;
  g_App.diskDirLength = 0;
  const std::string start(g_App.startDir, size_t(g_App.startDirLength));
  if (iHoldsDisk(start, firstDisk)) return;
  const std::string source = iInstallSource();
  if (source.empty() || source.size() >= sizeof g_App.diskDir) return;
  W_StrCopy(g_App.diskDir, source.c_str());
  g_App.diskDirLength = int(source.size());
}

void iPlan(bool repairing) {
  INST_Mend& mend = g_Wizard.mend;
  mend.active = true;
  mend.repairing = repairing;
  mend.plan = INST_CopyPlan{&mend.record, repairing};
}

int iResumeAnswered(c_GUIB_Window*, void* box, int code, uintptr_t answer, uintptr_t) {
  if (code != GUIB_MB_RESULT || !box || box != g_Wizard.resumeQuestion) return 0;
  g_Wizard.resumeQuestion = nullptr;
  if (answer == GUIB_MB_YES && INST_ReadRecord(g_Wizard.targetDir, &g_Wizard.mend.record) == INST_RECORD_READ)
    iPlan(false);
  return 1;
}

}  // namespace

int INST_PrepareRepair() {
  INST_Mend& mend = g_Wizard.mend;
  mend = INST_Mend{};
  std::vector<INST_Damage> damage;
  const int result =
      g_App.installed ? INST_VerifyInstallation(g_App.installDir, &damage, &mend.record) : INST_VERIFY_NO_FOLDER;
  if (result == INST_VERIFY_NO_FOLDER || result == INST_VERIFY_NO_RECORD) {
    iSay(result == INST_VERIFY_NO_RECORD ? u"The installation has no record of its files: it cannot be repaired."
                                         : u"The product is not installed: there is nothing to repair.");
    return INST_REPAIR_IMPOSSIBLE;
  }
  for (const INST_Damage& file : damage) {
    if (file.disk == 0) mend.registered.push_back(file.name);
    else if (std::find(mend.disks.begin(), mend.disks.end(), file.disk) == mend.disks.end()) mend.disks.push_back(file.disk);
  }
  std::sort(mend.disks.begin(), mend.disks.end());
  // The folder the check worked in is the one the copy writes to.
  INST_InstallationRoot(g_App.installDir, g_Wizard.targetDir, sizeof g_Wizard.targetDir);
  if (mend.disks.empty()) {
    const bool mended = !mend.registered.empty();
    INST_FinishRepair();
    iSay(mended ? u"The installation was repaired." : u"Every file of the installation is whole: there is nothing to repair.");
    mend = INST_Mend{};
    return INST_REPAIR_DONE;
  }
  iChooseDiskFolder(mend.disks.front());
  iPlan(true);
  // A repair runs no extra programs: they came with the installation.
  g_Wizard.firstExtraWanted = g_Wizard.secondExtraWanted = 0;
  return INST_REPAIR_READY;
}

void INST_OfferResume() {
  g_Wizard.mend = INST_Mend{};
  if (g_App.installed || !INST_IsUnfinished(g_Wizard.targetDir)) return;
  if (APP_Unattended() || !g_App.mainWindow) {
    if (INST_ReadRecord(g_Wizard.targetDir, &g_Wizard.mend.record) == INST_RECORD_READ) iPlan(false);
    return;
  }
  const W_WChar* title = ML_IsSet(kTextResumeTitle) ? ML_GetStringW(kTextResumeTitle) : u"Go on with the installation?";
  const W_WChar* text = ML_IsSet(kTextResumeQuestion)
                            ? ML_GetStringW(kTextResumeQuestion)
                            : u"An installation into this folder stopped before its end. Go on with it? The files "
                              u"already copied whole are kept.";
  g_Wizard.resumeQuestion = GUIB_MessageBox(g_App.mainWindow, title, text, GUIB_MB_YES | GUIB_MB_NO, iResumeAnswered);
}

void INST_FinishRepair() {
  INST_WizardInstallation installation;
  INST_GetInstallation(&installation);
  INST_RepairRegisteredCopies(&installation.record, g_Wizard.mend.registered);
}

const INST_CopyPlan* INST_MendPlan() { return g_Wizard.mend.active ? &g_Wizard.mend.plan : nullptr; }
