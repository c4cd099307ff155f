// Application shell: the process entry, the start-up and shutdown sequences and the main loop.
#pragma once

#include "guib/graphics/guib_bitmap.h"
#include "platform/w_base.h"

class c_GUIB_Button;
class c_GUIB_Environment;
class c_GUIB_Font;
class c_GUIB_Label;
class c_GUIB_MasterWindow;
class c_GUIB_Panel;

inline constexpr int APP_MODE_INSTALLER = 1;
inline constexpr int APP_MODE_UNINSTALLER = 2;

inline constexpr int INST_STEP_BUTTONS = 6;

// The wizard's fixed frame inside the main window; the main window owns every widget of it.
struct INST_Frame {
  c_GUIB_Panel* background = nullptr;
  c_GUIB_Panel* stepColumn = nullptr;
  c_GUIB_Panel* pictureFrame = nullptr;
  c_GUIB_Label* caption = nullptr;
  c_GUIB_Button* next = nullptr;
  c_GUIB_Button* previous = nullptr;
  // Null where the mode or the language has no such button.
  c_GUIB_Button* stepButtons[INST_STEP_BUTTONS] = {};
  GUIB_Rect normalPage{};
  GUIB_Rect tallPage{};
};

// The process-wide application state; other parts of the shell read and write it.
struct APP_State {
  char programPath[W_MAX_PATH] = "";
  // Always ends in a backslash; a file of that directory is named by writing its name at
  // startDirLength.
  char startDir[W_MAX_PATH] = "";
  int startDirLength = 0;
  char dataArchivePath[W_MAX_PATH] = "";
  void* instance = nullptr;  // the program's module, for its resources
  c_GUIB_Environment* environment = nullptr;
  c_GUIB_MasterWindow* mainWindow = nullptr;
  c_GUIB_Font* menuFont = nullptr;  // holds a reference
  INST_Frame frame;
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
  bool comStarted = false;
};

extern APP_State g_App;

inline constexpr const char* APP_INSTANCE_MUTEX = "KV_INSTALLER";
inline constexpr const char* APP_WINDOW_CLASS = "KV_Inst_WND_Class";
// The program's icon among its resources.
inline constexpr int APP_ICON_RESOURCE = 101;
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

// The installer's window, its icon pictures and fonts; sets the running flag. False (nothing
// shown) when the window cannot be made.
bool INST_InitGUI();
// Builds the wizard's frame and shows it in the main window.
void INST_StartWizard();
