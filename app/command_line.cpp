#include <cstring>
#include <string>

#include "app/app.h"
#include "app/inst_language.h"
#include "guib/widgets/guib_host_scale.h"
#include "installer/inst_record.h"
#include "platform/w_string.h"
#include "platform/w_system.h"

namespace {

// The first token: up to the closing quote when the line starts with one, else up to a blank.
struct TokenSpan {
  const char* begin;
  size_t length;
  const char* rest;  // what follows the token (and its closing quote)
};
TokenSpan FirstTokenSpan(const char* line) {
  const char* p = line ? line : "";
  const char end = *p == '"' ? '"' : ' ';
  if (end == '"') ++p;
  size_t n = 0;
  while (p[n] && p[n] != end) ++n;
  const char* rest = p + n;
  if (end == '"' && *rest) ++rest;
  return {p, n, rest};
}

bool FirstToken(const char* line, char (&token)[W_MAX_PATH]) {
  const TokenSpan span = FirstTokenSpan(line);
  if (span.length + 1 > sizeof token) return false;
  std::memcpy(token, span.begin, span.length);
  token[span.length] = 0;
  return true;
}

bool EndsInBackslash(const char* s, int length) { return length > 0 && s[length - 1] == '\\'; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next argument from p on: up to a blank outside quotes; the quotes themselves are dropped,
// so /DIR="C:\My Games" and "/DIR=C:\My Games" read alike. False at the end of the line.
bool NextArgument(const char*& p, std::string* out) {
  while (IsBlank(*p)) ++p;
  if (!*p) return false;
  out->clear();
  bool quoted = false;
  for (; *p && (quoted || !IsBlank(*p)); ++p) {
    if (*p == '"') quoted = !quoted;
    else *out += *p;
  }
  return true;
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// An installation directory must be a whole path below a drive's root that the installation can
// own: "X:\" and names that pass as names from a medium do, with one final backslash allowed.
bool TakeDirectory(APP_Options* options, const std::string& value) {
  std::string dir = value;
  if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  const bool drive = dir.size() > 3 && ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z')) &&
                     dir[1] == ':' && dir[2] == '\\';
  if (!drive || dir.size() >= W_MAX_PATH || !INST_IsSafeName(dir.c_str() + 3)) return false;
  W_StrCopy(options->dir, dir.c_str());
  return true;
}

// One digit, 1 to the largest factor the windows show.
bool TakeScale(APP_Options* options, const std::string& value) {
  if (value.size() != 1 || value[0] < '1' || value[0] > char('0' + GUIB_SCALE_MAX)) return false;
  options->scale = value[0] - '0';
  return true;
}

bool TakeLanguage(APP_Options* options, const std::string& value) {
  for (int row = 0; row < INST_LANGUAGE_COUNT; ++row)
    if (Upper(value) == INST_Languages[row].id) {
      options->languageRow = row;
      return true;
    }
  return false;
}

// The options by name: a flag, or an option with a value that `take` checks and stores.
struct OptionRule {
  const char* name;
  bool APP_Options::*flag;
  bool (*take)(APP_Options*, const std::string&);
  const char* help;
};
constexpr OptionRule kOptions[] = {
    {"SILENT", nullptr, nullptr, "shows only the copy's progress and asks nothing"},
    {"VERYSILENT", nullptr, nullptr, "shows nothing and asks nothing"},
    {"DIR", nullptr, TakeDirectory, "=\"path\"  the installation directory (a full path, not a drive)"},
    {"LANG", nullptr, TakeLanguage, "=ID  the language, without asking"},
    {"SCALE", nullptr, TakeScale, "=N  shows the window N times as large (1 to 4), whatever the screen's DPI"},
    {"NOICONS", &APP_Options::noIcons, nullptr, "makes no shortcuts"},
    {"EXTRAS", &APP_Options::extras, nullptr, "an unattended run starts the extra programs as well"},
    {"NOEXTRAS", &APP_Options::noExtras, nullptr, "runs no extra programs"},
    {"KEEPSAVES", &APP_Options::keepSaves, nullptr, "the uninstaller keeps the saved games"},
    {"KEEPCONFIG", &APP_Options::keepConfig, nullptr, "the uninstaller keeps the configuration"},
    {"VERIFY", &APP_Options::verify, nullptr, "checks the installed files; names each missing or changed one"},
    {"REPAIR", &APP_Options::repair, nullptr, "copies again what is missing or changed (from the medium)"},
    {"HELP", &APP_Options::help, nullptr, "lists the options"},
    {"?", &APP_Options::help, nullptr, "lists the options"},
};

const OptionRule* FindOption(const std::string& name) {
  for (const OptionRule& rule : kOptions)
    if (Upper(name) == rule.name) return &rule;
  return nullptr;
}

// One argument into the options; false with the message when it is not one of them.
bool TakeArgument(const std::string& argument, APP_Options* options, std::string* error) {
  const bool marked = !argument.empty() && (argument[0] == '/' || argument[0] == '-');
  const size_t equals = argument.find('=');
  const std::string name = marked ? argument.substr(1, equals == std::string::npos ? std::string::npos : equals - 1) : "";
  const OptionRule* rule = marked ? FindOption(name) : nullptr;
  if (!rule) {
    *error = "Unknown option \"" + argument + "\"; /? lists the options.";
    return false;
  }
  const std::string shown = "/" + std::string(rule->name);
  if (!rule->take && equals != std::string::npos) {
    *error = shown + " takes no value.";
    return false;
  }
  if (rule->take) {
    const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
    if (value.empty() || !rule->take(options, value)) {
      *error = value.empty() ? shown + " needs a value." : shown + "=\"" + value + "\" is refused.";
      return false;
    }
  } else if (rule->flag) {
    options->*(rule->flag) = true;
  } else {
    // Of /SILENT and /VERYSILENT the quieter one holds.
    const int ui = std::string(rule->name) == "SILENT" ? APP_UI_SILENT : APP_UI_VERY_SILENT;
    if (ui > options->ui) options->ui = ui;
  }
  return true;
}

}  // namespace

bool APP_ParseOptions(const char* commandLine, APP_Options* out, char* error, size_t capacity) {
  const char* p = FirstTokenSpan(commandLine).rest;
  std::string argument, message;
  while (NextArgument(p, &argument)) {
    if (!TakeArgument(argument, out, &message)) {
      if (error && capacity) W_StrCopyN(error, capacity, message.substr(0, capacity - 1).c_str());
      return false;
    }
  }
  return true;
}

const char* APP_OptionsHelp() {
  static const std::string text = [] {
    std::string help = "Options (/ or -, in any letter case):\n";
    for (const OptionRule& rule : kOptions) {
      help += "/" + std::string(rule.name) + (rule.take ? "" : "  ") + rule.help;
      if (rule.take == TakeLanguage) {
        help += ":";
        for (const INST_Language& language : INST_Languages) help += std::string(" ") + language.id;
      }
      help += "\n";
    }
    help +=
        "Exit codes: 0 done, 1 start-up failed, 2 cancelled, 3 copy failed, 4 a disk is missing, "
        "5 not enough space, 6 bad command line, 7 files missing or changed (/VERIFY).\n";
    return help;
  }();
  return text.c_str();
}

bool APP_ParseCommandLine(const char* commandLine) {
  char token[W_MAX_PATH];
  // A path that does not fit is refused rather than cut: a cut path names another directory.
  if (!FirstToken(commandLine, token)) return false;

  // A drive or root/network path names the program itself; anything else is relative to the
  // current directory.
  const bool absolute = token[0] && (token[1] == ':' || token[1] == '\\');
  char startDir[W_MAX_PATH];
  char programPath[W_MAX_PATH];
  int length;
  if (absolute) {
    W_StrCopy(programPath, token);
    length = W_GetPath(startDir, sizeof startDir, token);
  } else {
    length = W_GetCurrentDirectory(startDir, sizeof startDir);
    if (length == 0) return false;
  }
  if (!EndsInBackslash(startDir, length)) {
    if (length < 0 || length + 2 > static_cast<int>(sizeof startDir)) return false;
    startDir[length++] = '\\';
    startDir[length] = 0;
  }
  if (!absolute && W_Format(programPath, sizeof programPath, "%s%s", startDir, token) < 0) return false;

  W_StrCopy(g_App.programPath, programPath);
  W_StrCopy(g_App.startDir, startDir);
  g_App.startDirLength = length;
  return true;
}
