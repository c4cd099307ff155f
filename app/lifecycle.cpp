// The spine of the program: single-instance guard, start-up, main loop and shutdown.
#include "app/app.h"
#include "app/inst_language.h"
#include "app/inst_wizard.h"
#include "bigfile/bigfile.h"
#include "guib/graphics/guib_font.h"
#include "guib/widgets/guib_captions.h"
#include "guib/widgets/guib_environment.h"
#include "guib/widgets/guib_master.h"
#include "installer/inst_copy.h"
#include "installer/inst_installation.h"
#include "installer/inst_temp.h"
#include "installer/inst_version.h"
#include "platform/w_crash.h"
#include "platform/w_shell.h"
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
bool RunFrame() { return g_App.mainWindow && g_App.mainWindow->Update() != 0; }

// Between frames: a run without a window has no input to wait for, only the copy, and goes on
// the moment the copy's worker ends rather than at the end of its sleep.
void WaitBetweenFrames() {
  const W_Handle copy = INST_CopyThreadHandle();
  if (g_App.options.ui == APP_UI_VERY_SILENT && copy) W_ThreadWait(copy, 10);
  else W_WaitForInput(10);
}

// The text database reads its files through BigFile, from disk or from the mounted archives.
constexpr ML_FileAccess kTextFiles{[](const char* name) -> W_Handle { return BF_Open(name, 0); }, BF_GetSize,
                                   BF_Read, BF_Close};

// Release B of a failed start: everything INST_Init started, in reverse.
void ReleaseStart() {
  ML_Free();
  GUIB_Exit();
  g_App.environment = nullptr;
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

void APP_TranslateCaptions() {
  GUI_MultiLanguage::SetW(GUIB_CAPTION_OK, ML_GetStringW(12));
  GUI_MultiLanguage::SetW(GUIB_CAPTION_CANCEL, ML_GetStringW(15));
  GUI_MultiLanguage::SetW(GUIB_CAPTION_FREE, ML_GetStringW(57));
  // Yes and No keep the library's English words unless the language has its own.
  if (ML_IsSet(114)) GUI_MultiLanguage::SetW(GUIB_CAPTION_YES, ML_GetStringW(114));
  if (ML_IsSet(115)) GUI_MultiLanguage::SetW(GUIB_CAPTION_NO, ML_GetStringW(115));
}

namespace {

// Texts that name something inside the installation directory must stay inside it; data that
// says otherwise is not the product's, and nothing may be done with it.
bool NamesStayInside() {
  const unsigned slot = INST_UnsafeNameText();
  if (slot == 0) return true;
  char text[W_MAX_PATH];
  W_Format(text, sizeof text, "The installer data is damaged: text %d names something outside the installation folder.",
           int(slot));
  W_MessageBox(text, "Fatal error", W_MB_OK);
  return false;
}

}  // namespace

bool APP_StartGui() {
  const int makeFont = 0;
  if (GUIB_Init(&makeFont, &g_App.environment) < 0 || !g_App.environment) return false;
  auto* font = new c_GUIB_Font("tahoma08.fnt");
  g_App.environment->SetProperty(GUIB_EP_FONT_DEFAULT, reinterpret_cast<uintptr_t>(font));
  font->Release();
  uintptr_t element = 0;
  g_App.environment->GetProperty(GUIB_EP_ELEMENT_SIZE, &element);
  g_App.lineHeight = int(element) + 2;
  return true;
}

bool INST_Init(void* instance) {
  g_App.instance = instance;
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
  if (!APP_StartGui()) {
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
  if (!NamesStayInside()) {
    ReleaseStart();
    return false;
  }

  INST_DetectProduct();
  int32_t versionLine = 0;
  if (!ML_GetNumber(421, &versionLine)) {
    W_MessageBox("Cannot detect main version line (421)", "Internal error", W_MB_OK);
    ReleaseStart();
    return false;
  }
  g_App.editionKey = INST_EditionKey(versionLine);
  if (!INST_ChooseLanguage(GetLanguageDialog)) {
    ReleaseStart();
    return false;
  }

  char languageFile[W_MAX_PATH];
  W_Format(languageFile, sizeof languageFile, "%s\\%s.%s", "Languages", g_App.languageId, "txt");
  const ML_Definition language{g_App.languageId, languageFile};
  ML_LoadLanguage(&language);  // as with the base texts, what loaded stands
  if (!NamesStayInside()) {
    ReleaseStart();
    return false;
  }
  APP_TranslateCaptions();
  g_App.comStarted = W_ComInit() == W_OK;
  return true;
}

void INST_Exit() {
  if (g_App.comStarted) W_ComExit();
  g_App.comStarted = false;
  ML_Free();
  if (g_App.mainWindow) g_App.mainWindow->Release();  // with every widget in it
  g_App.mainWindow = nullptr;
  g_App.frame = INST_Frame{};
  if (g_App.menuFont) g_App.menuFont->Release();
  g_App.menuFont = nullptr;
  GUIB_Exit();
  g_App.environment = nullptr;
  APP_MarkStep("BF_Exit()");
  BF_Exit();
  APP_MarkStep("Deleting file list");
  INST_FreeTempFileList();
  W_Exit();
  APP_MarkStep("W_Exit()");
}

int APP_ExitCode(int outcome) {
  if (APP_Unattended() || outcome == APP_EXIT_BAD_COMMAND_LINE) return outcome;
  return outcome == APP_EXIT_START_FAILED ? APP_EXIT_REFUSED : APP_EXIT_OK;
}

int APP_Main(void* instance) {
  g_App.outcome = APP_EXIT_OK;
  char error[512];
  if (!APP_ParseOptions(W_GetCommandLine(), &g_App.options, error, sizeof error)) {
    W_SetUnattended(APP_Unattended());
    // A second start is about the first instance, whatever it was asked: its window comes to
    // the front. Only alone does a bad command line say what is wrong with it.
    if (RefuseSecondInstance()) return APP_ExitCode(APP_EXIT_START_FAILED);
    CloseInstanceMutex();
    W_MessageBox(error, "Error", W_MB_OK);
    return APP_ExitCode(APP_EXIT_BAD_COMMAND_LINE);
  }
  if (g_App.options.help) {
    W_ShowUsage(APP_OptionsHelp(), "Setup");
    return APP_EXIT_OK;
  }
  // A check asks nobody anything: it runs as unattended runs do.
  if (g_App.options.verify) g_App.options.ui = APP_UI_VERY_SILENT;
  // An unattended run shows no system box: its messages go to standard error and the log.
  W_SetUnattended(APP_Unattended());
  if (RefuseSecondInstance()) return APP_ExitCode(APP_EXIT_START_FAILED);
  APP_SetCrashMutex(g_App.instanceMutex);
  W_SetCrashFilter(APP_CrashFilter);

  APP_MarkStep("Start");
  if (!APP_ParseCommandLine(W_GetCommandLine()) || !INST_Init(instance)) {
    // The crash filter stays in place while a failed start ends the process.
    CloseInstanceMutex();
    return APP_ExitCode(g_App.outcome != APP_EXIT_OK ? g_App.outcome : APP_EXIT_START_FAILED);
  }
  if (g_App.options.verify) {
    const int checked = APP_VerifyInstallation();
    INST_Exit();
    W_SetCrashFilter(nullptr);
    CloseInstanceMutex();
    return APP_ExitCode(checked);
  }
  if (!INST_InitGUI()) {
    INST_Exit();
    CloseInstanceMutex();
    return APP_ExitCode(APP_EXIT_START_FAILED);
  }
  g_App.askBeforeStopping = true;
  INST_StartWizard();

  while (g_App.running) {
    if (!RunFrame()) g_App.running = false;
    if (g_App.running) WaitBetweenFrames();
  }

  INST_EndWizard();
  APP_MarkStep("APP_Exit()");
  APP_MarkStep("INST_Exit()");
  INST_Exit();
  APP_MarkStep("Setup done()");
  W_SetCrashFilter(nullptr);
  CloseInstanceMutex();
  return APP_ExitCode(g_App.outcome);
}
