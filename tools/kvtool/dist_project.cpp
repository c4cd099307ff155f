// Reading the distribution project file with toml++ (header-only use of Debian's package).
#include "tools/kvtool/dist_project.h"

#include <chrono>
#include <cstring>
#include <set>

// toml++ looks at this macro while it is being included, so the define has to stand above the
// include.
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include "textdb/ml_slots.h"

namespace fs = std::filesystem;

namespace kvtool {

namespace {

// The sections and keys the reader knows; anything else is a mistake worth naming.
const std::set<std::string> kSections = {"distribution", "game", "texts", "files", "setup", "medium", "fonts", "language"};
// UnknownKeys checks each table against these sets. A new key needs its name here as well as the
// code that reads it, or a project using it is refused.
const std::set<std::string> kDistributionKeys = {"base_texts",   "base_encoding", "disk_size_limit",
                                                 "release_time", "threads",       "method",
                                                 "level"};
const std::set<std::string> kGameKeys = {"folder", "disk_folders"};
const std::set<std::string> kLanguageKeys = {"id", "texts", "license", "encoding", "font", "menu_font"};
const std::set<std::string> kFontKeys = {"face", "size", "colour", "chars"};
// The same three names that EncodingNamed in dist_text.cpp accepts; the two lists have to agree.
const std::set<std::string> kEncodings = {"ascii", "latin1", "utf16"};

// Walks the parsed TOML tree and fills a Project. A mistake is added to the error list and reading
// goes on, so one run can name several of them. The variables are held by reference and the error
// list by pointer; both belong to the caller and have to outlive the reader.
class Reader {
 public:
  Reader(const fs::path& file, const std::map<std::string, std::string>& vars, std::vector<std::string>* errors)
      : file_(file), dir_(file.parent_path()), vars_(vars), errors_(errors) {}

  // The line is the one toml++ recorded for the node while parsing, so a message can point at any
  // value of the tree.
  ProjectPlace At(const toml::node& node) const {
    return {file_.string(), static_cast<int>(node.source().begin.line)};
  }
  void Error(const ProjectPlace& place, const std::string& what) { errors_->push_back(place.Text() + ": error: " + what); }
  void Error(const toml::node& node, const std::string& what) { Error(At(node), what); }

  // A path of the project: ${NAME} filled in, relative to the project file's folder.
  std::optional<fs::path> Path(const toml::node& node, const std::string& key) {
    const auto* text = node.as_string();
    if (!text) {
      Error(node, key + " must be a path in quotes");
      return std::nullopt;
    }
    // The loop copies value to out piece by piece, with at as the first character not yet copied.
    // Filled-in text goes straight to out and is not scanned again, so a "${" inside a variable's
    // value stays as it is. With GAME=/srv/game, "${GAME}/disk01" becomes /srv/game/disk01.
    std::string value = text->get(), out;
    for (size_t at = 0; at < value.size();) {
      const size_t open = value.find("${", at);
      if (open == std::string::npos) {
        out += value.substr(at);
        break;
      }
      const size_t close = value.find('}', open);
      if (close == std::string::npos) {
        Error(node, key + ": \"${\" without its \"}\"");
        return std::nullopt;
      }
      // The 2 skips the "${" itself: in "a${N}b" open is 1 and close is 4, so the name is the 4 -
      // 1 - 2 = 1 character at position 3.
      const std::string name = value.substr(open + 2, close - open - 2);
      const auto var = vars_.find(name);
      if (var == vars_.end()) {
        Error(node, key + " uses ${" + name + "}; give it with --var " + name + "=VALUE");
        return std::nullopt;
      }
      out += value.substr(at, open - at) + var->second;
      at = close + 1;
    }
    // Tested after the variables are filled in, because a variable may bring an absolute path with
    // it. Otherwise the project's folder goes in front: "../texts" in a project under dist/fr
    // becomes dist/texts. The ".." is folded by text alone, without asking the disk whether the
    // path exists.
    const fs::path path = fs::path(out).is_absolute() ? fs::path(out) : dir_ / out;
    return path.lexically_normal();
  }

  std::optional<std::string> Text(const toml::node& node, const std::string& key) {
    if (const auto* text = node.as_string()) return text->get();
    Error(node, key + " must be a text in quotes");
    return std::nullopt;
  }

  // Reports and returns nothing, so the caller still reads the keys it does know.
  void UnknownKeys(const toml::table& table, const std::set<std::string>& known, const std::string& section) {
    for (auto&& [key, node] : table)
      if (!known.count(std::string(key.str())))
        Error(node, "\"" + std::string(key.str()) + "\" is not a key of [" + section + "]");
  }

  // Gives nothing when the node is no table. Any other mistake adds an error and leaves that field
  // at its default, so the rest of the table is still checked; the error itself makes ReadProject
  // return false.
  std::optional<ProjectFont> Font(const toml::node& node, const std::string& what) {
    const toml::table* table = node.as_table();
    if (!table) {
      Error(node, what + " must be a table: { face = \"F.ttf\", size = 11, colour = 0xFFE7E3CE }");
      return std::nullopt;
    }
    UnknownKeys(*table, kFontKeys, what);
    ProjectFont font;
    font.place = At(node);
    if (const toml::node* face = table->get("face")) {
      if (auto path = Path(*face, what + ".face")) font.face = *path;
    } else {
      Error(node, what + " needs face, the TrueType file");
    }
    const auto size = (*table)["size"].value<int64_t>();
    if (!size || *size < 1 || *size > 99) Error(node, what + " needs size, a pixel size from 1 to 99");
    else font.size = static_cast<unsigned>(*size);
    if (const toml::node* colour = table->get("colour")) {
      // Read as 64 bits because a colour with a high alpha does not fit a signed 32-bit number:
      // 0xFFE7E3CE is 4293387214. The range test comes before the cast, which would otherwise cut
      // off the upper bits unnoticed.
      const auto value = colour->value<int64_t>();
      if (!value || *value < 0 || *value > 0xFFFFFFFF) Error(*colour, what + ".colour must be a colour like 0xFFE7E3CE");
      else font.colour = static_cast<uint32_t>(*value);
    }
    if (const toml::node* chars = table->get("chars"))
      if (auto text = Text(*chars, what + ".chars")) font.chars = *text;
    return font;
  }

  // "40 MiB", "650 MB", or a number of bytes.
  std::optional<uint64_t> Size(const toml::node& node, const std::string& key) {
    // value<int64_t>() also converts a float such as 650.0, so is_integer keeps this branch to
    // real TOML integers. An integer of zero or less enters the branch, returns nothing there and
    // ends at the error below.
    if (const auto bytes = node.value<int64_t>(); bytes && node.is_integer()) {
      if (*bytes > 0) return static_cast<uint64_t>(*bytes);
    } else if (const auto* text = node.as_string()) {
      const std::string value = text->get();
      char* end = nullptr;
      // strtoull leaves end at the first character after the digits. For "40 MiB" that is " MiB";
      // the spaces are dropped and the result is 40 * 1048576 = 41943040 bytes. The unit has to
      // match in case, so "mb" is refused.
      const unsigned long long number = std::strtoull(value.c_str(), &end, 10);
      std::string unit = end;
      while (!unit.empty() && unit.front() == ' ') unit.erase(0, 1);
      const std::map<std::string, uint64_t> units = {{"", 1}, {"KiB", 1 << 10}, {"MiB", 1 << 20}, {"GiB", 1ull << 30},
                                                     {"kB", 1000}, {"MB", 1000000}, {"GB", 1000000000}};
      const auto it = units.find(unit);
      // end still at the start means that no digits were read, as in "MB" alone. Zero is refused
      // because Read takes a diskSizeLimit of 0 as not given.
      if (end != value.c_str() && number > 0 && it != units.end()) return number * it->second;
    }
    Error(node, key + " must be a size such as \"650 MB\", \"40 MiB\" or a number of bytes");
    return std::nullopt;
  }

  // An archive or medium name: slashes become the backslashes the program's names use.
  static std::string ArchiveName(std::string name) {
    for (char& c : name)
      if (c == '/') c = '\\';
    return name;
  }

  void Read(const toml::table& root, Project* p);

 private:
  void Distribution(const toml::table& t, Project* p);
  void Game(const toml::table& t, Project* p);
  void Texts(const toml::table& t, Project* p);
  void Files(const toml::table& t, Project* p);
  void Named(const toml::table& t, std::vector<ProjectFile>* out);
  void Fonts(const toml::table& t, Project* p);
  void Language(const toml::node& node, Project* p);

  fs::path file_, dir_;
  const std::map<std::string, std::string>& vars_;
  std::vector<std::string>* errors_;
};

void Reader::Distribution(const toml::table& t, Project* p) {
  UnknownKeys(t, kDistributionKeys, "distribution");
  if (const toml::node* base = t.get("base_texts")) {
    if (auto path = Path(*base, "base_texts")) p->baseTexts = *path;
  }
  if (const toml::node* encoding = t.get("base_encoding")) {
    if (auto text = Text(*encoding, "base_encoding")) {
      if (!kEncodings.count(*text)) Error(*encoding, "base_encoding is one of ascii, latin1 or utf16");
      // Stored even when the name was just refused; the error already makes the whole read fail.
      p->baseEncoding = *text;
    }
  }
  if (const toml::node* limit = t.get("disk_size_limit")) {
    if (auto size = Size(*limit, "disk_size_limit")) p->diskSizeLimit = *size;
  }
  if (const toml::node* time = t.get("release_time")) {
    if (const auto* stamp = time->as_date_time()) {
      const toml::date_time& dt = stamp->get();
      // sys_days counts days from 1970-01-01. 2005-09-14T12:00:00Z is day 13040, so 13040 * 86400
      // + 12 * 3600 = 1126699200.
      const auto days = std::chrono::sys_days(std::chrono::year(dt.date.year) / dt.date.month / dt.date.day);
      int64_t seconds = days.time_since_epoch().count() * 86400LL + dt.time.hour * 3600 + dt.time.minute * 60 +
                        dt.time.second;
      // The offset is how far local time runs ahead of UTC, so it is taken away: 12:00 at +02:00
      // is 10:00 UTC. A time written without an offset is counted as UTC.
      if (dt.offset) seconds -= dt.offset->minutes * 60LL;
      p->releaseTime = seconds;
    } else {
      Error(*time, "release_time must be a date and time such as 2005-09-14T12:00:00Z");
    }
  }
  if (const toml::node* threads = t.get("threads")) {
    const auto n = threads->value<int64_t>();
    if (!n || *n < 1 || *n > 64) Error(*threads, "threads must be a number from 1 to 64");
    else p->threads = static_cast<unsigned>(*n);
  }
  if (const toml::node* method = t.get("method")) {
    if (auto text = Text(*method, "method")) {
      if (*text != "blocks" && *text != "zstd") Error(*method, "method is blocks or zstd");
      else p->method = *text;
    }
  }
  if (const toml::node* level = t.get("level")) {
    const auto n = level->value<int64_t>();
    // Depends on method having been read just above. When method is absent or was refused,
    // p->method still has its former value, "blocks" by default, and a level is then an error.
    if (p->method != "zstd") Error(*level, "level sets the zstd level: it goes with method = \"zstd\"");
    else if (!n || *n < 1 || *n > 22) Error(*level, "level must be a zstd level from 1 to 22");
    else p->level = static_cast<unsigned>(*n);
  }
}

void Reader::Game(const toml::table& t, Project* p) {
  UnknownKeys(t, kGameKeys, "game");
  if (const toml::node* folder = t.get("folder")) {
    if (auto path = Path(*folder, "folder")) p->gameFolder = *path;
  }
  if (const toml::node* folders = t.get("disk_folders")) {
    if (const auto value = folders->value<bool>()) p->diskFolders = *value;
    else Error(*folders, "disk_folders must be true or false");
  }
}

void Reader::Texts(const toml::table& t, Project* p) {
  for (auto&& [key, node] : t) {
    const std::string name(key.str());
    const auto slot = ML_SlotByName(name);
    if (!slot) {
      Error(node, "\"" + name + "\" names no slot the setup program reads (see docs/slots.md)");
      continue;
    }
    const ML_SlotInfo* row = ML_FindSlot(*slot);
    std::string value;
    // A number slot takes a bare integer or a quoted text, a text slot the quoted form alone. The
    // integer is stored as decimal text, so 0x10 in the project becomes "16".
    if (node.is_integer() && row->type == ML_SlotType::Number) {
      value = std::to_string(*node.value<int64_t>());
    } else if (const auto* text = node.as_string()) {
      value = text->get();
    } else {
      Error(node, name + " must be a text in quotes" + std::string(row->type == ML_SlotType::Number ? " or a number" : ""));
      continue;
    }
    p->texts.push_back({*slot, value, At(node)});
  }
}

void Reader::Files(const toml::table& t, Project* p) {
  for (auto&& [key, node] : t) {
    const std::string name(key.str());
    const auto slot = ML_SlotByName(name);
    const ML_SlotInfo* row = slot ? ML_FindSlot(*slot) : nullptr;
    // Three cases share one message: an unknown name, a slot that holds no file, and a file slot
    // whose place is Installed.
    if (!row || row->type != ML_SlotType::File || row->place == ML_SlotPlace::Installed) {
      Error(node, "\"" + name + "\" is not a slot naming a file of setup.cbf or the medium (see docs/slots.md)");
      continue;
    }
    if (auto path = Path(node, name)) p->slotFiles.push_back({*slot, *path, At(node)});
  }
}

void Reader::Named(const toml::table& t, std::vector<ProjectFile>* out) {
  // The key is the name in the archive, the value its source on disk. A key with a dot or a slash
  // needs quotes in TOML: a bare readme.txt is a table readme with a key txt, and Path then
  // refuses the table as not being a path.
  for (auto&& [key, node] : t)
    if (auto path = Path(node, std::string(key.str()))) out->push_back({ArchiveName(std::string(key.str())), *path, At(node)});
}

void Reader::Fonts(const toml::table& t, Project* p) {
  // The same quoting rule holds here. A bare tahoma08.fnt arrives as a font named tahoma08 with an
  // unknown key fnt, and the messages speak of that.
  for (auto&& [key, node] : t)
    if (auto font = Font(node, std::string(key.str()))) p->programFonts.emplace_back(std::string(key.str()), *font);
}

void Reader::Language(const toml::node& node, Project* p) {
  const toml::table* t = node.as_table();
  if (!t) {
    Error(node, "each [[language]] is a table");
    return;
  }
  UnknownKeys(*t, kLanguageKeys, "language");
  ProjectLanguage language;
  language.place = At(node);
  // Without an id the language is still read, with the id left empty in the messages that follow.
  if (const auto id = (*t)["id"].value<std::string>()) language.id = *id;
  else Error(node, "the language needs its id, as id = \"FRE\" (see docs/slots.md for the ids)");
  for (const char* key : {"texts", "license"}) {
    const toml::node* path = t->get(key);
    if (!path) {
      Error(node, "language " + language.id + " needs " + key + ", its UTF-8 source");
      continue;
    }
    // key is a plain C string, so strcmp compares its letters where == would compare addresses.
    // The conditional picks the field that the path is assigned to.
    if (auto value = Path(*path, key)) (std::strcmp(key, "texts") == 0 ? language.texts : language.license) = *value;
  }
  if (const toml::node* encoding = t->get("encoding")) {
    if (auto text = Text(*encoding, "encoding")) {
      if (!kEncodings.count(*text)) Error(*encoding, "encoding is one of ascii, latin1 or utf16");
      language.encoding = *text;
    }
  }
  if (const toml::node* font = t->get("font")) {
    if (auto f = Font(*font, "font")) language.font = *f;
  } else {
    // Said for an absent font; a font that is present but faulty has been reported by Font.
    Error(node, "language " + language.id + " needs font, the font of its texts");
  }
  if (const toml::node* font = t->get("menu_font"))
    if (auto f = Font(*font, "menu_font")) language.menuFont = *f;
  // Added even with mistakes in it, so that Read does not also complain that the project names no
  // language.
  p->languages.push_back(std::move(language));
}

void Reader::Read(const toml::table& root, Project* p) {
  // A toml::table is walked in the sorted order of its keys, not in the order of the file. No
  // section may therefore count on another one having been read, and the errors come out in that
  // order too.
  for (auto&& [key, node] : root) {
    const std::string section(key.str());
    if (!kSections.count(section)) {
      Error(node, "[" + section + "] is not a section of a project file");
      continue;
    }
    if (section == "language") {
      // [[language]] gives an array of tables, while a single [language] gives a table and ends at
      // the error below. An empty array passes here and is caught by the last check of Read.
      if (const toml::array* all = node.as_array())
        for (const toml::node& language : *all) Language(language, p);
      else
        Error(node, "languages are written as [[language]] tables");
      continue;
    }
    const toml::table* table = node.as_table();
    if (!table) {
      Error(node, "[" + section + "] must be a table");
      continue;
    }
    if (section == "distribution") Distribution(*table, p);
    if (section == "game") Game(*table, p);
    if (section == "texts") Texts(*table, p);
    if (section == "files") Files(*table, p);
    if (section == "setup") Named(*table, &p->setupFiles);
    if (section == "medium") Named(*table, &p->mediumFiles);
    if (section == "fonts") Fonts(*table, p);
  }
  const ProjectPlace whole{file_.string(), 0};
  // The field is also empty when Path refused the value, so one bad path can give two messages.
  if (p->baseTexts.empty()) Error(whole, "[distribution] needs base_texts, the UTF-8 source of Data.txt");
  if (p->diskSizeLimit == 0) Error(whole, "[distribution] needs disk_size_limit, such as \"650 MB\"");
  if (p->gameFolder.empty()) Error(whole, "[game] needs folder, the game's files");
  if (p->languages.empty()) Error(whole, "the project names no [[language]]");
}

}  // namespace

// The result is read from the error list, so the list has to be empty on entry: an older entry
// would turn a good read into false. The project should be fresh as well, because texts, files,
// fonts and languages are appended to what it holds.
bool ReadProject(const fs::path& file, const std::map<std::string, std::string>& vars, Project* project,
                 std::vector<std::string>* errors) {
  project->file = file;
  toml::table root;
  try {
    // Throws at the first syntax error, so a file that is not valid TOML gives a single message
    // and none of the checks of Reader.
    root = toml::parse_file(file.string());
  } catch (const toml::parse_error& error) {
    errors->push_back(ProjectPlace{file.string(), static_cast<int>(error.source().begin.line)}.Text() + ": error: " +
                      std::string(error.description()));
    return false;
  }
  Reader reader(file, vars, errors);
  reader.Read(root, project);
  return errors->empty();
}

}  // namespace kvtool
