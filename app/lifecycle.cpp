// The spine of the program: single-instance guard, start-up, main loop and shutdown.
#include "app/app.h"
#include "platform/w_crash.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"
#include "platform/w_system.h"

APP_State g_App;

namespace {

// Another instance owns the mutex: bring its window to the front, or say it is running.
bool RefuseSecondInstance() {
  int existed = 0;
  const W_Handle mutex = W_NamedMutexCreate(APP_INSTANCE_MUTEX, &existed);
  if (mutex && !existed) {
    g_App.instanceMutex = mutex;
    return false;
  }
  if (!W_ActivateWindowOfClass(APP_WINDOW_CLASS))
    W_MessageBox("Program already running", "Error", W_MB_OK);
  if (mutex) W_MutexClose(mutex);
  return true;
}

// Ends the crash filter's watch and releases the single-instance mutex: the process is about to
// end normally.
void EndInstance() {
  W_SetCrashFilter(nullptr);
  APP_SetCrashMutex(0);
  if (g_App.instanceMutex) W_MutexClose(g_App.instanceMutex);
  g_App.instanceMutex = 0;
}

// One pass of the GUI. Returns false once there is no window left to drive.
bool RunFrame() { return false; }

}  // namespace

bool INST_Init(void* instance) {
  W_SetQuietCriticalErrors();
  const W_StartupRecord record{12, "inst.log", instance};
  if (W_Init(&record) != W_OK) return false;
  g_App.languageNumber = 0;
  g_App.distributionCode = 0;
  g_App.languageId = nullptr;
  return true;
}

void INST_Exit() {
  APP_MarkStep("BF_Exit()");
  APP_MarkStep("Deleting file list");
  W_Exit();
  APP_MarkStep("W_Exit()");
}

int APP_Main(void* instance) {
  if (RefuseSecondInstance()) return APP_EXIT_REFUSED;
  APP_SetCrashMutex(g_App.instanceMutex);
  W_SetCrashFilter(APP_CrashFilter);

  APP_MarkStep("Start");
  if (!APP_ParseCommandLine(W_GetCommandLine()) || !INST_Init(instance)) {
    EndInstance();
    return APP_EXIT_REFUSED;
  }

  while (g_App.running) {
    if (!RunFrame()) g_App.running = false;
    W_WaitForInput(10);
  }

  APP_MarkStep("APP_Exit()");
  APP_MarkStep("INST_Exit()");
  INST_Exit();
  APP_MarkStep("Setup done()");
  EndInstance();
  return APP_EXIT_OK;
}
