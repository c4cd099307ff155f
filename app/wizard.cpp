// The wizard's start and its event handler.
#include "app/app.h"
#include "app/inst_gui.h"
#include "guib/widgets/guib_button.h"
#include "installer/inst_version.h"
#include "platform/w_shell.h"
#include "platform/w_string.h"
#include "platform/w_system.h"
#include "textdb/ml_text.h"

namespace {

// Starts the installed product in its own directory; it runs on after this program ends.
void RunInstalledProduct() {
  char directory[W_MAX_PATH];
  W_GetPath(directory, g_App.programToRun);
  const W_Handle process = W_ProgramStart(g_App.programToRun, directory);
  if (process) W_ProgramClose(process);
}

void OpenDocument(unsigned slot) {
  const char* target = ML_GetString(slot);
  W_ShellOpen(target ? target : "", W_SHOW_MAXIMIZED);
}

int StepButtonIndex(const c_GUIB_Window* widget) {
  for (int i = 0; i < INST_STEP_BUTTONS; ++i)
    if (widget && widget == static_cast<const c_GUIB_Window*>(g_App.frame.stepButtons[i])) return i;
  return -1;
}

}  // namespace

void INST_StartWizard() {
  int32_t versionLine = 0;
  if (!ML_GetNumber(421, &versionLine)) {
    W_MessageBox("Cannot detect main version line (421)", "Internal error", W_MB_OK);
    return;
  }
  g_App.editionKey = INST_EditionKey(versionLine);
  INST_BuildFrame();
  INST_UpdateStepButtons(INST_PHASE_START);
}

int INST_OnEvent(c_GUIB_Window* widget, void*, int code, uintptr_t, uintptr_t) {
  if (code != GUIB_BN_CLICKED) return 0;
  switch (StepButtonIndex(widget)) {
    case INST_STEP_RUN:
      RunInstalledProduct();
      g_App.running = false;
      break;
    case INST_STEP_DOCUMENT:
      OpenDocument(306);
      break;
    case INST_STEP_EXTRA_DOCUMENT:
      OpenDocument(431);
      break;
    case INST_STEP_EXIT:
      g_App.running = false;
      break;
    default:
      break;
  }
  return 0;
}
