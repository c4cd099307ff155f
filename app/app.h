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
  unsigned pictureSlot = 0;  // the slot naming the picture frame's picture, for the page preview
  c_GUIB_Label* caption = nullptr;
  c_GUIB_Button* next = nullptr;
  c_GUIB_Button* previous = nullptr;
  // Null where the mode or the language has no such button.
  c_GUIB_Button* stepButtons[INST_STEP_BUTTONS] = {};
  GUIB_Rect normalPage{};
  GUIB_Rect tallPage{};
};

// How much of the program a user sees: all of it, the copy's progress only, or nothing.
inline constexpr int APP_UI_NORMAL = 0;
inline constexpr int APP_UI_SILENT = 1;
inline constexpr int APP_UI_VERY_SILENT = 2;

// What the command line asks for after the program's path. A plain start asks for nothing.
struct APP_Options {
  int ui = APP_UI_NORMAL;
  char dir[W_MAX_PATH] = "";  // the installation directory, or empty for the proposed one
  int languageRow = -1;       // a row of the language table, or -1
  bool noIcons = false;       // no shell links
  bool noExtras = false;      // no extra programs
  bool extras = false;        // an unattended run starts the extra programs
  bool keepSaves = false;     // an unattended removal keeps SAVES
  bool keepConfig = false;    // and CFG
  bool help = false;
  bool verify = false;        // checks the installed files against the record, changes nothing
  bool repair = false;        // copies again from the medium what is missing or changed
  int scale = 0;              // the window's pixel scale, 0 for the screen's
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
  // The uninstaller's installation: the folder its Uninstall entry names it in, or empty.
  char installDir[W_MAX_PATH] = "";
  // Where the disks are looked for: the start directory, or for a repair run by the installed
  // uninstaller the folder the installation came from (InstallSource). Ends in a backslash; disk
  // names are written behind diskDirLength.
  char diskDir[W_MAX_PATH] = "";
  int diskDirLength = 0;
  int languageNumber = 0;
  int distributionCode = 0;
  const char* languageId = nullptr;
  const char* editionKey = nullptr;
  int lineHeight = 14;
  int buttonWidth = 75;
  bool running = false;
  // Stopping a copy under way (its Cancel, Exit, closing the window) asks the player first. The
  // program asks whenever a player watches; the wizard alone stops at once.
  bool askBeforeStopping = false;
  W_Handle instanceMutex = 0;
  bool comStarted = false;
  APP_Options options;
  // How the run ended, as one of the APP_EXIT_ codes of an unattended run; the wizard sets it
  // when it knows, and APP_ExitCode turns it into the process's exit code.
  int outcome = 0;
};

extern APP_State g_App;

inline constexpr const char* APP_INSTANCE_MUTEX = "KV_INSTALLER";
inline constexpr const char* APP_WINDOW_CLASS = "KV_Inst_WND_Class";
// The program's icon among its resources.
inline constexpr int APP_ICON_RESOURCE = 101;
inline constexpr int APP_EXIT_OK = 0;
inline constexpr int APP_EXIT_REFUSED = -1;
// The exit codes of an unattended run (and of a bad command line in any run).
inline constexpr int APP_EXIT_START_FAILED = 1;
inline constexpr int APP_EXIT_CANCELLED = 2;
inline constexpr int APP_EXIT_COPY_FAILED = 3;
inline constexpr int APP_EXIT_DISK_MISSING = 4;
inline constexpr int APP_EXIT_NO_SPACE = 5;
inline constexpr int APP_EXIT_BAD_COMMAND_LINE = 6;
// /VERIFY found files missing or changed.
inline constexpr int APP_EXIT_DAMAGED = 7;

// True while the run asks nothing of anybody: /SILENT or /VERYSILENT.
inline bool APP_Unattended() { return g_App.options.ui != APP_UI_NORMAL; }
// Whether the extra programs may be offered: /NOEXTRAS stops them; an unattended run, which
// nobody watches, starts them only when /EXTRAS asks for it.
inline bool APP_ExtrasAllowed() {
  return !g_App.options.noExtras && (!APP_Unattended() || g_App.options.extras);
}

// The process's exit code for an outcome (APP_EXIT_ code): an unattended run and a bad command
// line end with the outcome itself; a run with the window ends as a plain start does, with 0,
// or -1 when its start failed.
int APP_ExitCode(int outcome);

// The GUI library without a font of its own: the default font comes from the data archive
// (mounted), and the program's layouts measure their lines from the environment's element size.
bool APP_StartGui();
// The GUI library's standard captions (OK, Cancel, free, Yes, No) in the loaded language.
void APP_TranslateCaptions();

// The shared entry behind WinMain and main: returns the process's exit code.
int APP_Main(void* instance);

// Fills program path, start directory and its length from the command line's first token.
// Returns false when the first token or the start directory does not fit in its buffer, which
// leaves the state unchanged.
bool APP_ParseCommandLine(const char* commandLine);

// Reads the options after the command line's first token: /NAME or -NAME in any letter case,
// a value after "=" (quotes group blanks into it and are dropped). False for an unknown option,
// a missing or bad value, with a message naming the option in error (capacity bytes); *out is
// then left as the options read before it.
bool APP_ParseOptions(const char* commandLine, APP_Options* out, char* error, size_t capacity);
// The options, one a line, for /HELP.
const char* APP_OptionsHelp();

// /VERIFY: checks the installation the Uninstall entry names against its record and prints one
// line for each file missing or changed (standard output). The run's exit code: 0 all whole,
// APP_EXIT_DAMAGED, or APP_EXIT_START_FAILED when there is nothing to check.
int APP_VerifyInstallation();

// Start-up; true when the system is ready for the GUI. On false everything it started is released.
bool INST_Init(void* instance);
// Shutdown in the fixed order.
void INST_Exit();

// The installer's window, its icon pictures and fonts; sets the running flag. False (nothing
// shown) when the window cannot be made.
bool INST_InitGUI();
// Builds the wizard's frame and shows it in the main window.
void INST_StartWizard();
