// kvtool text: shows what the setup program loads from text database files, and checks them.
//   text dump FILE LANG [--base FILE]   every set slot after loading, one "number<TAB>text" a line
//   text check FILE... [--lang ID]      every problem of the files in one pass
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/message_log.h"
#include "textdb/ml_parse.h"
#include "textdb/ml_slots.h"
#include "textdb/ml_text.h"
#include "tools/kvtool/commands.h"

namespace {

// The base file is always loaded for this language, and language files on top of it.
constexpr const char* kBaseLanguage = "ENG";
constexpr const char* kBaseFileName = "data.txt";  // compared in lower case

// An empty file is a success and leaves *out empty; what *out held before is replaced.
bool ReadBytes(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Keeps a text on one line of plain ASCII. The backslash is doubled so that a real newline, shown
// as \n, differs from a backslash followed by n in the text. A null text gives an empty string.
std::string Escaped(const W_WChar* text) {
  std::string out;
  for (const W_WChar* p = text; p && *p; ++p) {
    if (*p == '\n') {
      out += "\\n";
    } else if (*p == '\\') {
      out += "\\\\";
    } else if (*p == '\t') {
      out += "\\t";
    } else if (*p >= 0x20 && *p < 0x7F) {
      out += static_cast<char>(*p);
    } else {
      char unit[8];
      std::snprintf(unit, sizeof unit, "\\u%04X", static_cast<unsigned>(*p));
      out += unit;
    }
  }
  return out;
}

// Changes A to Z only, whatever the locale; the bytes of other characters pass unchanged.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The counterpart of Lower, with the same limit to ASCII letters.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The loader's message without its " (line N)": the location is given in front instead.
std::string WithoutLine(int line, std::string text) {
  const std::string suffix = " (line " + std::to_string(line) + ")";
  if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
    text.resize(text.size() - suffix.size());
  return text;
}

// The sizes are compared first, as the subtraction would wrap round for a text shorter than its
// end.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The loader's messages are the setup program's own (its message box shows them as they are);
// kvtool says what they mean in full and what to write instead.
std::string Explained(const std::string& m) {
  // Drops the last endLength characters and keeps the opening quote. The number passed must be the
  // length of the ending just matched, its own quote included, so a changed ending needs its
  // number changed too.
  const auto quoted = [&](size_t endLength) { return m.substr(0, m.size() - endLength); };
  // For the message "foo"is not a command the 17 characters from the second quote on are cut,
  // which leaves "foo without its closing quote; the new text begins with that quote.
  if (!m.empty() && m[0] == '"' && EndsWith(m, "\"is not a command"))
    return quoted(17) + "\" is not a command: commands begin with # (#12: for a slot, #ENG for a language, #DEFINE), "
                        "and text stands on the lines after a slot's and a language's command";
  if (!m.empty() && m[0] == '"' && EndsWith(m, "\" is not number."))
    return quoted(16) + "\" is not a slot number: a slot command is # with a decimal number from 0 to 1000 and a "
                        "colon, as #12:";
  if (EndsWith(m, " - unknown define."))
    return "\"" + m.substr(0, m.size() - 18) + "\" uses a define that no #DEFINE line above it makes";
  // 9 is the length of the beginning and 20 that of the beginning and the ending (11) together: a
  // message of 21 characters leaves the one character between them.
  if (m.rfind("Unpaired ", 0) == 0 && EndsWith(m, " character."))
    return "a " + m.substr(9, m.size() - 20) + " without its partner on the line: a define is used as $NAME$";
  if (!m.empty() && m[0] == '"' && EndsWith(m, "\" already defined."))
    return quoted(18) + "\" is defined a second time; each name is defined once per file";
  if (m == "Name of define expected.") return "#DEFINE wants a name and a value after it";
  if (m == "Definition is not complette.") return "the definition is not complete: #DEFINE NAME wants a value after the name";
  if (m == "Incorrect format of number.") return "the slot a define names (#DEFINE NAME #N) is not a decimal number";
  // A message that matches none of the forms is shown as the loader wrote it.
  return m;
}

// ---- dump ------------------------------------------------------------------------------------

class StopAtFirstError : public ML_ParseObserver {
 public:
  explicit StopAtFirstError(std::string file) : file_(std::move(file)) {}
  bool OnError(int line, const W_WChar* message) override {
    // Errors go to standard error, so that standard output carries nothing but slot lines.
    std::fprintf(stderr, "%s:%d: error: %s\n", file_.c_str(), line, Explained(WithoutLine(line, W_iUtf8(message))).c_str());
    return false;
  }

 private:
  std::string file_;
};

// Loads on top of whatever the slot table holds; clearing it first is left to Dump, which calls
// this once or twice. Either kind of failure has its message printed before false comes back.
bool DumpLoad(const std::string& path, const char* language) {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(path, &bytes)) {
    std::fprintf(stderr, "kvtool text dump: cannot read '%s'\n", path.c_str());
    return false;
  }
  StopAtFirstError observer(path);
  return ML_iParseBytes(bytes.data(), bytes.size(), language, &observer);
}

int Dump(const kvtool::Args& args) {
  const std::vector<std::string>& positional = args.Operands();
  const std::string base = args.Value("--base");
  // As the setup program: an empty table with the empty fallback, the base texts for ENG, then
  // the file for its language on top.
  ML_Free();
  ML_SetString(ML_SLOT_FALLBACK, "");
  // The order decides which text wins, as the second load goes over the first. Without --base the
  // first load is skipped; when the base fails, the language file is not read at all.
  const bool ok = (base.empty() || DumpLoad(base, kBaseLanguage)) && DumpLoad(positional[0], positional[1].c_str());
  // Slots are printed only after every load succeeded, so a failed dump leaves no partial list.
  if (ok)
    for (unsigned slot = 0; slot <= ML_SLOT_FALLBACK; ++slot)
      if (ML_IsSet(slot)) std::printf("%u\t%s\n", slot, Escaped(ML_GetStringW(slot)).c_str());
  ML_Free();
  return ok ? 0 : 1;
}

// ---- check -----------------------------------------------------------------------------------

// A slot holds a name when its narrow text is neither empty nor NONE in any letter case.
bool Given(unsigned slot) {
  const char* text = ML_GetString(slot);
  // Null and empty are ruled out before Upper builds a string from the pointer. "None" and "none"
  // both count as not given.
  return text && *text && Upper(text) != "NONE";
}

// One file of the command line. Its bytes are kept because they are parsed more than once: by
// FileChecker for the file's own problems, then by CheckLanguage together with the other files, a
// base file once for each language.
struct InputFile {
  std::string path;
  std::string language;
  bool base = false;
  std::vector<uint8_t> bytes;
};

// Prints each finding on standard output as it comes and counts it by kind; Check takes its exit
// code from the two counts.
class Report {
 public:
  void Error(const std::string& where, const std::string& what) { Print(where, "error", what, errors_); }
  void Warning(const std::string& where, const std::string& what) { Print(where, "warning", what, warnings_); }
  int errors() const { return errors_; }
  int warnings() const { return warnings_; }

 private:
  // The counter comes in by reference, so that one function serves both kinds.
  void Print(const std::string& where, const char* kind, const std::string& what, int& count) {
    std::printf("%s: %s: %s\n", where.c_str(), kind, what.c_str());
    ++count;
  }
  int errors_ = 0, warnings_ = 0;
};

// Sees one file parsed for its language: every error, every slot set twice, every command word
// the loader passes over.
class FileChecker : public ML_ParseObserver {
 public:
  // Holds references to the file and the report, so both must outlive the checker. Its record of
  // slots and words belongs to one file: Check makes a new checker for each, and a slot set in two
  // files is no repeat.
  FileChecker(const InputFile& file, Report& report) : file_(file), report_(report) {}
  bool OnError(int line, const W_WChar* message) override {
    report_.Error(At(line), Explained(WithoutLine(line, W_iUtf8(message))));
    // Asks the loader to go on, so that later errors are reported as well.
    return true;
  }
  void OnText(int line, int slot) override {
    // emplace leaves an entry that is already there alone and returns it, so `first` is true only
    // for the slot's first text in this file.
    const auto [it, first] = setOn_.emplace(slot, line);
    if (!first) {
      report_.Warning(At(line), "slot " + std::to_string(slot) + " is set again for " + file_.language +
                                    " (first on line " + std::to_string(it->second) + "); the later text wins");
      it->second = line;
    }
  }
  void OnUnclosedComment(int line) override {
    report_.Error(At(line), "the comment that \"/*\" opens here is never closed, so every line after it is "
                            "passed over; close it with \"*/\"");
  }
  void OnAddressCut(int line) override {
    report_.Warning(At(line), "the \"//\" of the address starts a comment and cuts the line there; write "
                              "the slashes as \"\\/\\/\"");
  }
  void OnOtherCommand(int line, const W_WChar* word) override {
    const std::string name = W_iUtf8(word);
    // One warning a word: a file with fifty #GER commands loaded for ENG is reported at the first
    // of them only.
    if (!passedOver_.insert(name).second) return;
    report_.Warning(At(line), "\"#" + name + "\" is passed over when this file is loaded for " + file_.language +
                                  (file_.base ? " (the base file is loaded for ENG only)" : ""));
  }

 private:
  std::string At(int line) const { return file_.path + ":" + std::to_string(line); }
  const InputFile& file_;
  Report& report_;
  std::map<int, int> setOn_;
  std::set<std::string> passedOver_;
};

// For the second parse of files whose errors FileChecker has already reported: it says nothing, so
// that none is printed twice.
class Quiet : public ML_ParseObserver {
 public:
  bool OnError(int, const W_WChar*) override { return true; }
};

// Loads the base files and the files of one language as the setup program would, and checks
// the slots it reads.
void CheckLanguage(const std::vector<InputFile>& files, const std::string& language, Report& report) {
  // The slot table is shared by all loads. Without this, slots set for the language checked before
  // would hide that this one lacks them.
  ML_Free();
  ML_SetString(ML_SLOT_FALLBACK, "");
  Quiet quiet;
  // Two passes, so that base files go in first wherever they stand on the command line: with
  // GER.txt Data.txt the German texts still end up on top.
  for (const InputFile& f : files)
    if (f.base) ML_iParseBytes(f.bytes.data(), f.bytes.size(), kBaseLanguage, &quiet);
  for (const InputFile& f : files)
    if (!f.base && f.language == language) ML_iParseBytes(f.bytes.data(), f.bytes.size(), language.c_str(), &quiet);

  const std::string where = language;
  // A slot that no file sets has no line to point at, so the language stands in the place of the
  // location.
  auto missing = [&](unsigned slot, const char* use) {
    if (!ML_IsSet(slot)) report.Warning(where, "slot " + std::to_string(slot) + " (" + use + ") is set by no file");
  };
  // Rows that span several slots are passed over here; the checks below deal with slots that are
  // needed only under a condition.
  for (const ML_SlotInfo& row : ML_SlotTable())
    if (row.required && row.first == row.last) missing(row.first, row.use);
  // Slot 302 decides which slots matter: when it is given, 303 must be set, otherwise 304 and 305.
  if (Given(302))
    missing(303, "archive directory of the second extra program");
  else
    for (unsigned slot : {304u, 305u}) missing(slot, "link text or document");

  int32_t number = 0;
  // An unset slot is not a wrong number, so it is left out here.
  if (ML_IsSet(421) && !ML_GetNumber(421, &number))
    report.Error(where, "slot 421 (main version line) is not a number: the setup program will not start");
  // Unlike 421, an empty text passes here as well, and a bad number is only a warning.
  for (unsigned slot : {308u, 309u, 423u, 424u, 425u})
    if (ML_IsSet(slot) && *ML_GetString(slot) && !ML_GetNumber(slot, &number))
      report.Warning(where, "slot " + std::to_string(slot) + " is not a number; the setup program takes its default in its place");
  int32_t disks = 1;
  // Slot 309 gives the number of disks and their prompts follow it: 3 disks need slots 310, 311
  // and 312. The upper limit keeps the last one, 309 + n, below the fallback slot, however large
  // the number in the file is.
  if (ML_GetNumber(309, &disks) && disks > 0 && disks <= static_cast<int32_t>(ML_SLOT_FALLBACK - 310))
    for (unsigned n = 1; n <= static_cast<unsigned>(disks); ++n) missing(309 + n, "prompt for a distribution disk");

  const W_WChar* format = ML_GetStringW(ML_SLOT_DISK_SPACE_FORMAT);
  // Escaped keeps the warning on one line even when the text holds a newline.
  if (format && ML_CheckIntFormat(format) != 1)
    report.Warning(where, "slot 56 \"" + Escaped(format) +
                              "\" must hold exactly one integer conversion (%d); it is shown as it stands");
}

// Works in two stages: each file is first parsed alone, which finds its own errors and repeats,
// then the files are loaded together for each language to find slots that are missing or hold bad
// values. A file that fails does not end the run; the others are still checked.
int Check(const kvtool::Args& args) {
  const std::string language = args.Value("--lang");
  std::vector<InputFile> files;
  for (const std::string& path : args.Operands()) {
    InputFile f;
    f.path = path;
    files.push_back(std::move(f));
  }
  Report report;
  std::set<std::string> languages;
  for (InputFile& f : files) {
    const std::filesystem::path path(f.path);
    // The base file is known by its name in any letter case, and its language is then ENG even
    // when --lang names another.
    f.base = Lower(path.filename().string()) == kBaseFileName;
    // A language file is named by its language id, as the setup program finds it.
    f.language = f.base ? kBaseLanguage : !language.empty() ? language : Upper(path.stem().string());
    if (!ReadBytes(f.path, &f.bytes)) {
      report.Error(f.path, "cannot read the file");
      continue;
    }
    if (f.bytes.size() > ML_FILE_MAX_BYTES) {
      report.Error(f.path, "is larger than the setup program reads (" + std::to_string(ML_FILE_MAX_BYTES) +
                               " bytes at most); split it or shorten it");
      continue;
    }
    // Added only once the file was read and its size accepted, so that a file that failed does not
    // by itself bring a warning for every slot of its language.
    if (!f.base) languages.insert(f.language);
    ML_Free();
    ML_SetString(ML_SLOT_FALLBACK, "");
    FileChecker checker(f, report);
    // The result is not needed, as the checker has put each finding into the report.
    ML_iParseBytes(f.bytes.data(), f.bytes.size(), f.language.c_str(), &checker);
  }
  // With base files alone the set is empty, and the slots would go unchecked; the base texts are
  // then checked by themselves.
  if (languages.empty()) languages.insert(kBaseLanguage);
  // A set, so each language is checked once, in alphabetical order, however many files it has.
  for (const std::string& l : languages) CheckLanguage(files, l, report);
  ML_Free();
  std::printf("%d error%s, %d warning%s\n", report.errors(), report.errors() == 1 ? "" : "s", report.warnings(),
              report.warnings() == 1 ? "" : "s");
  // Warnings alone pass, as the setup program runs with them; --strict makes them fail too.
  return report.errors() || (args.Has("--strict") && report.warnings()) ? kvtool::kExitFault : kvtool::kExitOk;
}

const kvtool::Option kDumpOptions[] = {
    {"--base", "FILE", "A base file (Data.txt) loaded for ENG first, as the setup program loads it before every "
                       "language, so that the dump shows the slots as the program ends up with them."},
};
const kvtool::Option kCheckOptions[] = {
    {"--lang", "ID", "The language the files are checked for (ENG, GER, FRE, ...); without it each file's language is "
                     "its name (Languages\\GER.txt is GER), as the setup program finds it."},
    {"--strict", nullptr, "Warnings fail the check too (exit code 1); without it only errors do."},
};

// Dump indexes two operands without a test of its own, so its row must go on asking for exactly
// two.
const kvtool::Command kCommands[] = {
    {"text", "dump", "FILE LANG",
     "Prints every slot a text file sets when the setup program loads it for the language LANG, one "
     "\"number<TAB>text\" a line.",
     kDumpOptions, 2, 2, Dump},
    {"text", "check", "FILE...",
     "Reports every problem of text files in one pass: syntax errors, slots set twice, slots the setup program reads "
     "that no file sets, numbers that are not numbers. A file named Data.txt is the base file.",
     kCheckOptions, 1, -1, Check,
     "Exit code 0 when there are no errors (warnings alone pass), 1 when there are errors (or warnings under "
     "--strict), 2 for a usage error."},
};

}  // namespace

std::span<const kvtool::Command> KvTool_TextCommands() { return kCommands; }
