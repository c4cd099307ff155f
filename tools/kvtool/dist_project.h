// The distribution project file: everything `kvtool dist build` makes a distribution from, read
// from TOML. Texts and settings are named by the slot table's names, never by number.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvtool {

// A place in the project file, for messages: "korvanta.toml:12".
struct ProjectPlace {
  std::string file;
  int line = 0;
  std::string Text() const { return line > 0 ? file + ":" + std::to_string(line) : file; }
};

struct ProjectFont {
  std::filesystem::path face;  // a TrueType file
  unsigned size = 0;           // pixels
  uint32_t colour = 0xFF000000;
  std::string chars;           // more characters than the texts need ("32-126,160-255")
  ProjectPlace place;
};

struct ProjectLanguage {
  std::string id;  // of the program's language table
  std::filesystem::path texts;    // UTF-8 text database source
  std::filesystem::path license;  // UTF-8 license text
  std::string encoding;           // ascii, latin1 or utf16; empty: the narrowest that holds the texts
  ProjectFont font;
  std::optional<ProjectFont> menuFont;
  ProjectPlace place;
};

struct ProjectText {
  unsigned slot = 0;
  std::string value;  // UTF-8
  ProjectPlace place;
};

struct ProjectFile {
  std::string name;  // the name in the archive or on the medium, backslash-separated
  std::filesystem::path source;
  ProjectPlace place;
};

struct ProjectSlotFile {
  unsigned slot = 0;
  std::filesystem::path source;
  ProjectPlace place;
};

struct Project {
  std::filesystem::path file;
  std::filesystem::path baseTexts;  // UTF-8 text database source loaded for ENG (Data.txt)
  std::string baseEncoding;
  std::vector<ProjectText> texts;          // [texts]
  std::vector<ProjectSlotFile> slotFiles;  // [files]
  std::vector<ProjectFile> setupFiles;     // [setup]: more files or folders of setup.cbf
  std::vector<ProjectFile> mediumFiles;    // [medium]: more files beside setup.cbf
  std::vector<std::pair<std::string, ProjectFont>> programFonts;  // [fonts]: tahoma08.fnt, ...
  std::vector<ProjectLanguage> languages;
  std::filesystem::path gameFolder;
  bool diskFolders = false;  // the game folder holds disk01, disk02, ... as laid out by hand
  uint64_t diskSizeLimit = 0;
  std::optional<int64_t> releaseTime;  // seconds since 1970 for every archived file
  unsigned threads = 0;                // 0: archive pack's own default
  std::string method = "blocks";       // archive pack --method for every archive (dist build --method)
  unsigned level = 0;                  // archive pack --level with zstd; 0: its default
};

// Reads a project file. `vars` fill ${NAME} in paths. False with every problem in *errors, each
// naming the file and line.
bool ReadProject(const std::filesystem::path& file, const std::map<std::string, std::string>& vars, Project* project,
                 std::vector<std::string>* errors);

}  // namespace kvtool
