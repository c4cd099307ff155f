// Application shell: the process entry, the start-up and shutdown sequences and the main loop.
#pragma once

#include "platform/w_base.h"

inline constexpr int APP_MODE_INSTALLER = 1;
inline constexpr int APP_MODE_UNINSTALLER = 2;

// The process-wide application state; other parts of the shell read and write it.
struct APP_State {
  char programPath[W_MAX_PATH] = "";
  // Always ends in a backslash; a file of that directory is named by writing its name at
  // startDirLength.
  char startDir[W_MAX_PATH] = "";
  int startDirLength = 0;
  char dataArchivePath[W_MAX_PATH] = "";
  int installerMode = APP_MODE_INSTALLER;
  bool installed = false;
  char programToRun[W_MAX_PATH] = "";
  int languageNumber = 0;
  int distributionCode = 0;
  const char* languageId = nullptr;
  const char* editionKey = nullptr;
  int lineHeight = 14;
  int buttonWidth = 75;
  bool running = false;
  W_Handle instanceMutex = 0;
};

extern APP_State g_App;

inline constexpr const char* APP_INSTANCE_MUTEX = "KV_INSTALLER";
inline constexpr const char* APP_WINDOW_CLASS = "KV_Inst_WND_Class";
inline constexpr int APP_EXIT_OK = 0;
inline constexpr int APP_EXIT_REFUSED = -1;

// The shared entry behind WinMain and main: returns the process's exit code.
int APP_Main(void* instance);

// Fills program path, start directory and its length from the command line's first token.
// Returns false when the first token or the start directory does not fit in its buffer, which
// leaves the state unchanged.
bool APP_ParseCommandLine(const char* commandLine);

// Start-up; true when the system is ready for the GUI. On false everything it started is released.
bool INST_Init(void* instance);
// Shutdown in the fixed order.
void INST_Exit();
