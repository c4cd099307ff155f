// kvtool dist check: a distribution folder checked as the setup program will read it, with the
// program's own readers (archives, text database, fonts, pictures) and rules (names, disks).
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace kvtool {

// Prints each finding as "WHERE: error|warning: WHAT" on standard output and counts them. A
// finding of the base texts that every language meets again is printed once.
class Findings {
 public:
  void Error(const std::string& where, const std::string& what) { Print(where, "error", what, &errors_); }
  void Warning(const std::string& where, const std::string& what) { Print(where, "warning", what, &warnings_); }
  int errors() const { return errors_; }
  int warnings() const { return warnings_; }

 private:
  void Print(const std::string& where, const char* kind, const std::string& what, int* count);
  std::set<std::string> printed_;
  int errors_ = 0, warnings_ = 0;
};

// The language dialog's own texts, drawn with tahoma08.fnt before any language is loaded.
extern const char16_t* const kLanguageDialogTexts[3];

// Checks the distribution in `dir` (setup.cbf, disk01.cbf ..., the medium's documents).
void CheckDistribution(const std::filesystem::path& dir, Findings* findings);

}  // namespace kvtool
