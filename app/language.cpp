// Installer or uninstaller, and the language: decided once during start-up.
#include <string>

#include "app/app.h"
#include "app/inst_language.h"
#include "bigfile/bigfile.h"
#include "installer/inst_version.h"
#include "platform/w_registry.h"
#include "platform/w_string.h"
#include "platform/w_system.h"
#include "textdb/ml_text.h"

const INST_Language INST_Languages[INST_LANGUAGE_COUNT] = {
    {1, 789, "English mature", "ENG"},
    {5, 790, "US teen", "AME"},
    {2, 791, "Deutch", "GER"},
    {3, 792, "Italiano", "ITA"},
    {7, 789, "Fran\xE7" "ais", "FRE"},
    {8, 789, "Espa\xF1" "ol", "SPA"},
    {6, 804, "Czech", "CZE"},
    {4, 805, "Russian", "RUS"},
    {10, 807, "Japanese", "JAP"},
    {9, 806, "Chinese", "CHI"},
    {11, 841, "Taiwanese", "TAI"},
};

namespace {

constexpr const char* kUninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool EndsWithIgnoringCase(const std::string& text, std::string end) {
  if (end.size() > text.size()) return false;
  std::string tail = text.substr(text.size() - end.size());
  W_StrUpper(tail.data());
  W_StrUpper(end.data());
  return tail == end;
}

// The value of UninstallString without its quotes; older installations wrote none.
std::string Unquoted(const char* value) {
  const std::string text = value;
  if (text.size() < 2 || text.front() != '"') return text;
  const size_t end = text.find('"', 1);
  return text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

// The installation directory of the uninstaller the entry names: its path without the
// uninstaller's own name (text 407), or, for a path naming some other file, its folder. No final
// backslash; false when there is none or it does not fit.
bool InstallDirOf(const std::string& path, char (&out)[W_MAX_PATH]) {
  const char* name = ML_GetString(407);
  const std::string own = std::string("\\") + (name ? name : "");
  std::string dir;
  if (own.size() > 1 && EndsWithIgnoringCase(path, own)) {
    dir = path.substr(0, path.size() - own.size());
  } else if (const size_t cut = path.find_last_of('\\'); cut != std::string::npos) {
    dir = path.substr(0, cut);
  }
  return !dir.empty() && W_StrCopyN(out, sizeof out, dir.c_str()) >= 0;
}

// "Languages\<id>.<extension>"
bool LanguageFile(char (&out)[W_MAX_PATH], const char* id, const char* extension) {
  return W_Format(out, sizeof out, "%s\\%s.%s", "Languages", id, extension) >= 0;
}

// The row of the table whose id the file name's base names (upper-cased, up to its first dot
// past any leading ones), or -1.
int RowOfFile(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\') name = p + 1;
  char base[W_MAX_PATH + 2];
  if (size_t(W_StrLen(name)) >= W_MAX_PATH) return -1;
  W_StrSplit(base, name, ".");
  W_StrUpper(base);
  for (int row = 0; row < INST_LANGUAGE_COUNT; ++row)
    if (W_StrCompare(base, INST_Languages[row].id) == W_CMP_EQUAL) return row;
  return -1;
}

// The uninstaller speaks the language the product was installed in, when that language's
// license file is there.
bool TakeInstalledLanguage() {
  INST_VersionInfo record{};
  INST_VersionOpen(g_App.editionKey);
  const int read = INST_VersionGet(&record);
  INST_VersionClose();
  if (!read) return false;
  for (int row = 0; row < INST_LANGUAGE_COUNT; ++row) {
    if (uint32_t(INST_Languages[row].number) != record.language) continue;
    INST_SetLanguage(row);
    char license[W_MAX_PATH];
    return LanguageFile(license, INST_Languages[row].id, "la") && BF_FileExists(license);
  }
  return false;
}

// The language the command line names, when the distribution has its text file. A language it
// lacks is as bad an option as one the table lacks.
bool TakePresetLanguage() {
  const int row = g_App.options.languageRow;
  char text[W_MAX_PATH];
  if (!LanguageFile(text, INST_Languages[row].id, "txt") || !BF_FileExists(text)) {
    char message[W_MAX_PATH];
    W_Format(message, sizeof message, "/LANG=%s: the distribution has no such language.", INST_Languages[row].id);
    W_MessageBox(message, "Error", W_MB_OK);
    g_App.outcome = APP_EXIT_BAD_COMMAND_LINE;
    return false;
  }
  INST_SetLanguage(row);
  return true;
}

// Nobody is there to choose: the candidate first in the table.
int ChooseFirstInTable(int count, const int* rows) {
  int first = rows[0];
  for (int i = 1; i < count; ++i)
    if (rows[i] < first) first = rows[i];
  INST_SetLanguage(first);
  return 1;
}

}  // namespace

void INST_DetectProduct() {
  g_App.installerMode = APP_MODE_INSTALLER;
  g_App.installed = false;
  char keyPath[W_MAX_PATH * 2];
  if (W_Format(keyPath, sizeof keyPath, "%s%s", kUninstallRoot, ML_GetString(401)) < 0) return;
  const W_Handle key = W_RegOpenKey(keyPath);
  if (!key) return;
  // A path and its two quotes; a value of exactly that size brings no terminator.
  char uninstaller[W_MAX_PATH + 3] = "";
  if (W_RegGetValue(key, "UninstallString", uninstaller, sizeof uninstaller - 1) == W_OK) {
    uninstaller[sizeof uninstaller - 1] = 0;
    const std::string path = Unquoted(uninstaller);
    if (!InstallDirOf(path, g_App.installDir)) g_App.installDir[0] = 0;
    // The main program stands in the installation directory; a bare file name has none.
    char dir[W_MAX_PATH] = "";
    if (g_App.installDir[0]) W_Format(dir, sizeof dir, "%s\\", g_App.installDir);
    else W_GetPath(dir, sizeof dir, path.c_str());
    if (W_Format(g_App.programToRun, sizeof g_App.programToRun, "%s%s", dir, ML_GetString(400)) < 0)
      g_App.programToRun[0] = 0;
    g_App.installed = true;
    g_App.installerMode = APP_MODE_UNINSTALLER;
  }
  W_RegCloseKey(key);
}

void INST_SetLanguage(int row) {
  g_App.languageNumber = INST_Languages[row].number;
  g_App.distributionCode = INST_Languages[row].distribution;
  g_App.languageId = INST_Languages[row].id;
}

INST_Candidates INST_FindLanguageCandidates(int* rows, int capacity) {
  INST_Candidates result{0, 0};
  char pattern[W_MAX_PATH];
  W_Format(pattern, sizeof pattern, "%s\\*.%s", "Languages", "txt");
  BF_FindData search{};
  for (const char* name = BF_FindFirst(pattern, 0, &search); name; name = BF_FindNext(&search)) {
    ++result.found;
    const int row = RowOfFile(name);
    if (row >= 0 && result.count < capacity) rows[result.count++] = row;
  }
  BF_FindClose(&search);
  return result;
}

bool INST_ChooseLanguage(INST_LanguageChooser chooser) {
  if (g_App.options.languageRow >= 0) return TakePresetLanguage();
  if (g_App.installerMode == APP_MODE_UNINSTALLER && TakeInstalledLanguage()) return true;

  int rows[INST_MAX_CANDIDATES];
  const INST_Candidates candidates = INST_FindLanguageCandidates(rows, INST_MAX_CANDIDATES);
  if (candidates.found == 0) {
    W_MessageBox("No language definition file found.", "Critical error", W_MB_OK);
    return false;
  }
  if (candidates.count == 0) {
    W_MessageBox("No supported language definition file found.", "Critical error", W_MB_OK);
    return false;
  }
  if (candidates.count == 1) {
    INST_SetLanguage(rows[0]);
    return true;
  }
  if (APP_Unattended()) chooser = ChooseFirstInTable;
  return chooser(candidates.count, rows) != 0;
}
