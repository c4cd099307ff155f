// Application shell: whether the program installs or uninstalls (the product's Uninstall entry)
// and which language it speaks (the languages whose text files the data archive carries; the
// uninstaller keeps the installed one; the user picks when more than one is possible).
#pragma once

#include <cstdint>

class c_GUIB_ListBox;
class c_GUIB_MasterWindow;

struct INST_Language {
  int number;        // "Language" of the version record
  int distribution;  // "Distribution" of the version record
  const char* name;  // shown in the language dialog (8-bit text)
  const char* id;    // names the language's files in "Languages"
};

inline constexpr int INST_LANGUAGE_COUNT = 11;
extern const INST_Language INST_Languages[INST_LANGUAGE_COUNT];

inline constexpr int INST_MAX_CANDIDATES = 200;

// Installer mode, installed flag and program-to-run path from the product's Uninstall entry
// (slot 401 names it, slot 400 the product's main program).
void INST_DetectProduct();

// Sets language number, distribution code and id from a row of the table.
void INST_SetLanguage(int row);

// The language text files found in "Languages", in search order: found counts every file,
// count the ones of a known language, whose rows are in rows (up to capacity).
struct INST_Candidates {
  int found;
  int count;
};
INST_Candidates INST_FindLanguageCandidates(int* rows, int capacity);

// Lets the user pick one of count candidate rows; non-zero when a language was confirmed (and
// set), 0 when the user left without choosing.
using INST_LanguageChooser = int (*)(int count, const int* rows);

// The language choice of the start-up: the installed language when the uninstaller finds its
// license file, else the one candidate, else the chooser. False (after its message, if any)
// when start-up must end.
bool INST_ChooseLanguage(INST_LanguageChooser chooser);

// The language dialog in a window of its own ("KV_Inst_WND_Class"); the chooser of the start-up.
int GetLanguageDialog(int count, const int* rows);

// The dialog's widgets inside a host, and the flags its buttons and list set.
struct INST_LanguageDialog {
  c_GUIB_MasterWindow* window = nullptr;
  c_GUIB_ListBox* list = nullptr;
  int confirmed = 0;
  int quit = 0;
};
// The dialog's window size for count candidates.
void INST_LanguageDialogSize(int count, int32_t* width, int32_t* height);
// Fills the host (of INST_LanguageDialogSize) with the dialog's panel, label, list and buttons.
void INST_BuildLanguageDialog(INST_LanguageDialog* dialog, int count, const int* rows);
// Runs frames until the window closes or a button (or a double click) decides; sets the chosen
// language when confirmed and returns the confirmed flag. The window is left to the caller.
int INST_RunLanguageDialog(INST_LanguageDialog* dialog);
