// The spine of the program: single-instance guard, start-up, main loop and shutdown.
#include "app/app.h"
#include "bigfile/bigfile.h"
#include "installer/inst_temp.h"
#include "platform/w_crash.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"
#include "platform/w_system.h"
#include "textdb/ml_text.h"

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

// Releases the single-instance mutex; the crash filter no longer has it to close.
void CloseInstanceMutex() {
  APP_SetCrashMutex(0);
  if (g_App.instanceMutex) W_MutexClose(g_App.instanceMutex);
  g_App.instanceMutex = 0;
}

// One pass of the GUI. Returns false once there is no window left to drive.
bool RunFrame() { return false; }

// The text database reads its files through BigFile, from disk or from the mounted archives.
constexpr ML_FileAccess kTextFiles{[](const char* name) -> W_Handle { return BF_Open(name, 0); }, BF_GetSize,
                                   BF_Read, BF_Close};

// Release B of a failed start: everything INST_Init started, in reverse.
void ReleaseStart() {
  ML_Free();
  BF_Exit();
  INST_FreeTempFileList();
  W_Exit();
}

// Copies "setup.cbf" from the start directory into the temporary directory, registers the
// copy for deletion and mounts it: the only archive mounted at start-up.
bool MountDataArchive() {
  const int room = static_cast<int>(sizeof g_App.startDir) - g_App.startDirLength;
  if (W_StrCopyN(g_App.startDir + g_App.startDirLength, room, "setup.cbf") < 0) return false;
  if (!INST_CopyToTemp(g_App.startDir, g_App.dataArchivePath, sizeof g_App.dataArchivePath)) return false;
  INST_AddTempFile(g_App.dataArchivePath);
  return BF_LoadArchive(g_App.dataArchivePath, BF_MOUNT_NORMAL) == 0;
}

}  // namespace

bool INST_Init(void* instance) {
  W_SetQuietCriticalErrors();
  const W_StartupRecord record{12, "inst.log", instance};
  if (W_Init(&record) != W_OK) return false;

  char pattern[16];
  W_Format(pattern, sizeof pattern, "*.%s", "cbf");
  const BF_Config config{pattern, nullptr, nullptr, 1, 1, 0, 0, 0, nullptr};
  if (!BF_Init(&config)) {
    W_Exit();
    return false;
  }
  ML_SetFileAccess(&kTextFiles);
  if (!INST_CreateTempFileList() || !MountDataArchive()) {
    char text[W_MAX_PATH];
    W_Format(text, sizeof text, "Cannot load installer data file (%s)", "setup.cbf");
    W_MessageBox(text, "Fatal error", W_MB_OK);
    INST_FreeTempFileList();
    BF_Exit();
    W_Exit();
    return false;
  }

  g_App.languageNumber = 0;
  g_App.distributionCode = 0;
  g_App.languageId = nullptr;
  const ML_Definition base{"ENG", "Data.txt"};
  ML_Load(&base);  // a syntax error has shown its own message; start-up goes on with what loaded

  int32_t versionLine = 0;
  if (!ML_GetNumber(421, &versionLine)) {
    W_MessageBox("Cannot detect main version line (421)", "Internal error", W_MB_OK);
    ReleaseStart();
    return false;
  }
  return true;
}

void INST_Exit() {
  ML_Free();
  APP_MarkStep("BF_Exit()");
  BF_Exit();
  APP_MarkStep("Deleting file list");
  INST_FreeTempFileList();
  W_Exit();
  APP_MarkStep("W_Exit()");
}

int APP_Main(void* instance) {
  if (RefuseSecondInstance()) return APP_EXIT_REFUSED;
  APP_SetCrashMutex(g_App.instanceMutex);
  W_SetCrashFilter(APP_CrashFilter);

  APP_MarkStep("Start");
  if (!APP_ParseCommandLine(W_GetCommandLine()) || !INST_Init(instance)) {
    // The crash filter stays in place while a failed start ends the process.
    CloseInstanceMutex();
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
  W_SetCrashFilter(nullptr);
  CloseInstanceMutex();
  return APP_EXIT_OK;
}
