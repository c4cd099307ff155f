// kvtool dist build: one project file to a whole distribution. The texts are completed from the
// project's named settings and stored in the encodings the loaders read, the fonts are built with
// the characters their texts use, pictures the program cannot read are converted, the game is
// packed disk by disk with `archive pack`, slots 308 and 309 are computed from what was packed,
// and the result is checked with `dist check` before it is called done.
#include "tools/kvtool/dist_build.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "app/inst_language.h"
#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_image.h"
#include "guib/graphics/guib_store.h"
#include "textdb/ml_parse.h"
#include "textdb/ml_slots.h"
#include "textdb/ml_text.h"
#include "tools/kvtool/commands.h"
#include "tools/kvtool/dist_check.h"
#include "tools/kvtool/dist_project.h"
#include "tools/kvtool/dist_text.h"
#include "tools/kvtool/nested_command.h"
#include "tools/kvtool/tool_io.h"

// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawnp so
// that convert runs with the tool's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace kvtool {

namespace {

// A megabyte is 1,048,576 bytes here, both in the progress messages and in the free space computed
// for slot 308.
constexpr uint64_t kMegabyte = 1 << 20;
// The uninstaller (a copy of the program) and the installation record come on top of the files.
constexpr uint64_t kUninstallerAllowanceMb = 8;
// What the program draws besides the texts: drive captions, sizes, paths.
constexpr char16_t kProgramDrawsFirst = 32, kProgramDrawsLast = 126;

// A step of the build, on standard error; `archive pack` shows its own bar of files and bytes.
void Step(const std::string& what) { std::fprintf(stderr, "dist build: %s\n", what.c_str()); }

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / double(kMegabyte));
  return text;
}

// One game disk before packing. The bytes are the sizes of the source files, not of the archive
// they become.
struct DiskPlan {
  std::vector<std::pair<fs::path, fs::path>> files;  // source, path below the disk's folder
  uint64_t bytes = 0;
};

// What the summary prints for one archive: in is the sum of the source files, out the size of the
// finished archive. setup.cbf gets an entry too, after the game disks.
struct DiskResult {
  std::string archive;
  size_t files = 0;
  uint64_t in = 0, out = 0;
};

// Carries one build from the project to the finished folder. Run calls the steps in a fixed order,
// and they pass their results on through the members: BaseTexts and SlotFiles fill texts_,
// Languages fills languageTexts_ and licenses_ for Fonts, and PackDisks fills disks_ and
// gameBytes_ for slots 308 and 309. An object serves for one Run, as nothing resets these members.
class Builder {
 public:
  Builder(const Project& project, const fs::path& out) : p_(project), out_(out) {}
  bool Run();

 private:
  // Returning false lets a step stop with a return of this call. A caller may also ignore the
  // result and go on, so that one run reports several faults; ok_ then stays false and stops the
  // build at the next test of it.
  bool Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "%s: error: %s\n", where.c_str(), what.c_str());
    ok_ = false;
    return false;
  }
  bool ReadUtf8(const fs::path& file, std::u16string* text);
  bool PlanDisks(std::vector<DiskPlan>* disks);
  bool StageFile(const fs::path& source, const fs::path& target, bool linkAllowed);
  void Touch(const fs::path& file);
  bool PackDisks(const std::vector<DiskPlan>& disks);
  // archive pack's command line for one archive of the distribution, as the project asks.
  std::vector<std::string> PackCommand(const fs::path& archive, const fs::path& root) const;
  bool BaseTexts();
  std::string SlotLines(unsigned slot, const std::u16string& value, const ProjectPlace& place);
  bool SlotFiles();
  bool StorePicture(const ProjectSlotFile& file, std::string* stored);
  bool Languages();
  bool Fonts();
  bool BuildFont(const ProjectFont& font, const std::set<char16_t>& chars, const fs::path& target);
  bool CopyNamed(const std::vector<ProjectFile>& files, const fs::path& into);
  bool StoreData();
  void Summary() const;

  // A reference, so the project must outlive the builder; BuildDistribution keeps the builder
  // within its own call.
  const Project& p_;
  // stage_ is a working folder next to out_, and setup_ is the folder inside it that is packed as
  // setup.cbf.
  fs::path out_, stage_, setup_;
  bool ok_ = true;
  std::u16string data_;                      // Data.txt as it will be stored, before 308 and 309
  std::set<unsigned> baseSlots_;             // set by the base source
  std::map<unsigned, std::u16string> texts_;  // the project's texts and stored file names
  // Data.txt as StoreData last encoded it; Fonts loads the texts from these bytes.
  std::vector<uint8_t> dataBytes_;
  std::map<std::string, std::vector<uint8_t>> languageTexts_;  // id -> stored text file
  std::map<std::string, std::u16string> licenses_;
  std::vector<DiskResult> disks_;
  std::vector<std::string> languageSummary_;
  // Source bytes of all game disks, which is the room the unpacked files take.
  uint64_t gameBytes_ = 0;
  size_t diskCount_ = 0;
  // Free space in megabytes for slot 308. Zero stands for not given and makes Run compute it.
  int32_t space_ = 0;
};

bool Builder::ReadUtf8(const fs::path& file, std::u16string* text) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(file.string(), &bytes, &error)) return Fail(file.string(), "cannot be read");
  std::string utf8(bytes.begin(), bytes.end());
  // Drops a leading byte order mark, which would otherwise become a character at the start of the
  // first line.
  if (utf8.size() >= 3 && utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) utf8.erase(0, 3);
  int line = 0;
  if (!DecodeUtf8(utf8, text, &line))
    return Fail(file.string() + ":" + std::to_string(line), "not UTF-8; the sources of a project are UTF-8");
  return true;
}

// ---- the disks -------------------------------------------------------------------------------

std::string DiskName(size_t n) {
  // Pads to two digits: 1 gives disk01 and 12 gives disk12.
  char name[32];
  std::snprintf(name, sizeof name, "disk%02zu", n);
  return name;
}

// The files below a folder, in the order the archive's directory sorts names.
std::vector<std::pair<fs::path, uint64_t>> FilesBelow(const fs::path& root) {
  // Paths are relative to root, and only regular files are listed, so an empty folder leaves no
  // trace.
  std::vector<std::pair<fs::path, uint64_t>> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.emplace_back(fs::relative(it->path(), root, ec), it->file_size(ec));
  // A directory walk has no set order, so sorting is what makes the split into disks repeatable.
  // Names are compared in upper case as unsigned bytes, which puts bytes from 0x80 up after all
  // ASCII letters.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    const std::string x = AsciiUpper(a.first.string()), y = AsciiUpper(b.first.string());
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](char l, char r) { return uint8_t(l) < uint8_t(r); });
  });
  return files;
}

// Fills the list of disks either from folders laid out by hand or by splitting the game folder by
// size. Nothing is copied yet, so a bad layout is found before any disk is packed.
bool Builder::PlanDisks(std::vector<DiskPlan>* disks) {
  std::error_code ec;
  const std::string where = p_.gameFolder.string();
  if (!fs::is_directory(p_.gameFolder, ec)) return Fail(where, "is not a folder (the game's files, [game] folder)");
  if (p_.diskFolders) {
    // disk01, disk02, ... as laid out by hand; nothing else at the top.
    std::set<std::string> tops;
    for (const fs::directory_entry& entry : fs::directory_iterator(p_.gameFolder, ec)) tops.insert(entry.path().filename().string());
    // erase returns 0 at the first missing number and ends the loop. With disk01, disk02 and
    // disk04 present, disk04 stays in tops and is reported below.
    for (size_t n = 1; tops.erase(DiskName(n)); ++n) {
      DiskPlan disk;
      for (auto& [file, size] : FilesBelow(p_.gameFolder / DiskName(n))) {
        disk.files.emplace_back(p_.gameFolder / DiskName(n) / file, file);
        disk.bytes += size;
      }
      disks->push_back(std::move(disk));
    }
    for (const std::string& top : tops)
      Fail(where + "/" + top, "with disk_folders = true the game folder holds only disk01, disk02, ... in a row");
    if (disks->empty()) return Fail(where, "holds no folder disk01 (disk_folders = true)");
    return ok_;
  }
  // Split by size: the files in name order, each disk filled up to the limit.
  disks->emplace_back();
  for (auto& [file, size] : FilesBelow(p_.gameFolder)) {
    // A file is never split over two disks, so one above the limit fits nowhere. A file of exactly
    // the limit is accepted and fills a disk alone.
    if (size > p_.diskSizeLimit)
      return Fail((p_.gameFolder / file).string(), "is " + std::to_string(size) + " bytes, more than the disk size limit of " +
                                                       std::to_string(p_.diskSizeLimit));
    // Only the last disk is ever filled, which keeps the name order across disks. With a limit of
    // 100 and sizes 60, 30, 20 and 90, the disks hold 60 and 30, then 20, then 90, although 20 and
    // 90 are in that order too large together by only 10.
    if (!disks->back().files.empty() && disks->back().bytes + size > p_.diskSizeLimit) disks->emplace_back();
    disks->back().files.emplace_back(p_.gameFolder / file, file);
    disks->back().bytes += size;
  }
  if (disks->back().files.empty()) return Fail(where, "holds no files");
  return true;
}

// Does nothing when the project sets no release time. The time counts seconds of the system clock
// and is converted, because the file clock may start from another epoch.
void Builder::Touch(const fs::path& file) {
  if (!p_.releaseTime) return;
  std::error_code ec;
  const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(*p_.releaseTime)));
  fs::last_write_time(file, when, ec);
}

// A hard link where it keeps the bytes and the time the archive records, else a copy.
bool Builder::StageFile(const fs::path& source, const fs::path& target, bool linkAllowed) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  bool linked = false;
  // A hard link shares its time stamp with the source, so a later Touch would change the user's
  // own file. Files for setup_ are touched again in Run and are therefore staged with linkAllowed
  // false; only the game's files may be linked.
  if (linkAllowed) {
    const auto stamp = fs::last_write_time(source, ec);
    // A link cannot be given another time, so with a release time set it is used only if the
    // source already carries that time, compared in whole seconds.
    const bool sameTime = !p_.releaseTime || (!ec && std::chrono::floor<std::chrono::seconds>(
                                                          std::chrono::file_clock::to_sys(stamp))
                                                              .time_since_epoch()
                                                              .count() == *p_.releaseTime);
    if (sameTime) {
      // Linking fails, for example, when source and target lie on different file systems; linked
      // then stays false and the file is copied instead.
      fs::create_hard_link(source, target, ec);
      linked = !ec;
    }
  }
  if (!linked) {
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) return Fail(source.string(), "cannot be copied: " + ec.message());
    Touch(target);
  }
  return true;
}

std::vector<std::string> Builder::PackCommand(const fs::path& archive, const fs::path& root) const {
  std::vector<std::string> args = {"archive", "pack", archive.string(), root.string(), "--method", p_.method, "--force"};
  // Zero threads or a zero level means the project does not ask for one, and the option is left
  // out.
  if (p_.threads) args.insert(args.end(), {"-j", std::to_string(p_.threads)});
  if (p_.level) args.insert(args.end(), {"--level", std::to_string(p_.level)});
  return args;
}

bool Builder::PackDisks(const std::vector<DiskPlan>& disks) {
  // Disks of an earlier build beyond this one's count would be found by a reader of the folder.
  std::error_code ec;
  // If an earlier build made four disks and this one makes two, disk03.cbf and disk04.cbf go here.
  // Names up to disk99 are tried, and a missing file is no error for remove.
  for (size_t n = disks.size() + 1; n < 100; ++n) fs::remove(out_ / (DiskName(n) + ".cbf"), ec);
  for (size_t i = 0; i < disks.size(); ++i) {
    const std::string name = DiskName(i + 1);
    // The disk's name occurs twice in the staged path: root ends in disk01 and is the folder given
    // to archive pack, and the files lie in a second disk01 below it, which is part of what gets
    // packed.
    const fs::path root = stage_ / "disks" / name;
    for (const auto& [source, below] : disks[i].files)
      if (!StageFile(source, root / name / below, true)) return false;
    Step("packing " + name + ".cbf (" + std::to_string(disks[i].files.size()) + " files, " +
                  Megabytes(disks[i].bytes) + ")");
    const fs::path archive = out_ / (name + ".cbf");
    if (RunNested(KvTool_ArchiveCommands, PackCommand(archive, root), true) != 0)
      return Fail(archive.string(), "cannot be packed (see above)");
    // Clearing each disk as soon as it is packed keeps no more than one staged disk at a time,
    // which matters where files had to be copied.
    fs::remove_all(root, ec);
    const uint64_t size = fs::file_size(archive, ec);
    disks_.push_back({name + ".cbf", disks[i].files.size(), disks[i].bytes, size});
    gameBytes_ += disks[i].bytes;
    // PlanDisks limits the source bytes, but the archive adds its own overhead and can still end
    // up larger. The loop goes on after this fault so that every oversized disk is named.
    if (size > p_.diskSizeLimit)
      Fail(archive.string(), "is " + std::to_string(size) + " bytes, over the disk size limit of " +
                                 std::to_string(p_.diskSizeLimit) + (p_.diskFolders ? "; move files to another disk folder"
                                                                                    : "; lower disk_size_limit by the archive's overhead"));
  }
  return ok_;
}

// ---- the texts -------------------------------------------------------------------------------

// Finds which slots a source sets (and its errors) with the loader's own parser.
class SetSlots : public ML_ParseObserver {
 public:
  SetSlots(std::string file, bool* ok) : file_(std::move(file)), ok_(ok) {}
  bool OnError(int line, const W_WChar* message) override {
    std::fprintf(stderr, "%s:%d: error: %s\n", file_.c_str(), line, EncodeUtf8(message).c_str());
    *ok_ = false;
    return true;
  }
  void OnUnclosedComment(int line) override {
    std::fprintf(stderr, "%s:%d: error: the comment that \"/*\" opens here is never closed\n", file_.c_str(), line);
    *ok_ = false;
  }
  // A slot set more than once keeps the line of its last text. The keys alone tell which slots the
  // source sets.
  void OnText(int line, int slot) override { lines[unsigned(slot)] = line; }
  std::map<unsigned, int> lines;

 private:
  std::string file_;
  // Points to the caller's flag, which the caller sets to true before the parse and reads after
  // it; errors only ever clear it.
  bool* ok_;
};

std::vector<uint8_t> Utf16Bytes(const std::u16string& text) { return EncodeStored(text, StoredEncoding::Utf16); }

std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  int ignored = 0;
  DecodeUtf8(text, &out, &ignored);
  return out;
}

// A slot command with its text, escaped so that the loader stores exactly the value.
std::string Builder::SlotLines(unsigned slot, const std::u16string& value, const ProjectPlace& place) {
  // Example: the value and/or is written as and\/or, and a line break becomes the two characters
  // \n, so a text of several lines stays on one line of the file.
  std::u16string escaped;
  for (const char16_t c : value) {
    if (c == '$') Fail(place.Text(), "a text of the database cannot hold \"$\" (it starts a define)");
    // Dropped so that a Windows line end in the value becomes one escaped line break.
    if (c == '\r') continue;
    if (c == '\\') escaped += u"\\\\";
    else if (c == '/') escaped += u"\\/";  // "//" and "/*" would start comments
    else if (c == '\n') escaped += u"\\n";
    else escaped += c;
  }
  if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t'))
    Fail(place.Text(), "the loader drops blanks at a text's ends; remove them");
  return "#" + std::to_string(slot) + ":\r\n#ENG " + EncodeUtf8(escaped) + "\r\n";
}

// Reads the base texts, finds the slots they set, and merges in the project's own texts. Conflicts
// are collected rather than ending the step, so one run shows them all.
bool Builder::BaseTexts() {
  if (!ReadUtf8(p_.baseTexts, &data_)) return false;
  bool parsed = true;
  SetSlots base(p_.baseTexts.string(), &parsed);
  const std::vector<uint8_t> bytes = Utf16Bytes(data_);
  // Freed before and after the parse, so that it neither meets texts left by an earlier one nor
  // leaves its own for the next. The parse only collects the slots that are set; the texts are
  // carried on in data_.
  ML_Free();
  ML_iParseBytes(bytes.data(), bytes.size(), "ENG", &base);
  ML_Free();
  if (!parsed) return Fail(p_.baseTexts.string(), "has errors (above)");
  for (const unsigned computed : {308u, 309u})
    if (base.lines.count(computed))
      Fail(p_.baseTexts.string() + ":" + std::to_string(base.lines[computed]),
           "sets slot " + std::to_string(computed) + " " + ML_SlotName(computed) +
               ", which dist build computes from the disks; remove it" +
               (computed == 308 ? " (a larger value goes into [texts] as required_space_mb)" : ""));
  // Kept for SlotFiles, which must refuse a file for a slot that the base texts already set.
  for (const auto& [slot, line] : base.lines) baseSlots_.insert(slot);
  std::map<unsigned, ProjectPlace> given;
  for (const ProjectText& text : p_.texts) {
    if (!given.emplace(text.slot, text.place).second)
      Fail(text.place.Text(), ML_SlotName(text.slot) + " is given twice");
    if (base.lines.count(text.slot))
      Fail(text.place.Text(), ML_SlotName(text.slot) + " is set by the base texts too (" + p_.baseTexts.string() + ":" +
                                  std::to_string(base.lines[text.slot]) + "); give it in one place");
    if (text.slot == 309) Fail(text.place.Text(), "disk_count is computed from the disks; remove it");
    // Slot 308 does not go into texts_. The number is kept in space_ until Run can compare it with
    // what the disks need, and the cap at INT32_MAX makes it fit there.
    if (text.slot == 308) {
      uint64_t value = 0;
      if (!ParseNumber(text.value, INT32_MAX, &value)) Fail(text.place.Text(), "required_space_mb is a number of MB");
      space_ = int32_t(value);
      continue;
    }
    std::u16string value = FromUtf8(text.value);
    // A file or folder name may be written with slashes; the program's names use backslashes.
    const ML_SlotType type = ML_FindSlot(text.slot)->type;
    // Docs/readme.txt becomes Docs\readme.txt. Slashes in other kinds of text are kept, and
    // SlotLines escapes them.
    if (type == ML_SlotType::File || type == ML_SlotType::Folder) std::replace(value.begin(), value.end(), u'/', u'\\');
    texts_[text.slot] = value;
  }
  return ok_;
}

// Puts a picture into the Pictures folder of setup.cbf and returns the name that its slot will
// hold. The program's own loader decides whether the source can be used as it is; if not, it is
// converted.
bool Builder::StorePicture(const ProjectSlotFile& file, std::string* stored) {
  const std::string where = file.place.Text();
  const std::string source = file.source.string();
  std::error_code ec;
  if (!fs::is_regular_file(file.source, ec)) return Fail(where, source + " is not a file");
  // As it is, when the program's own loader reads it.
  int type = GUIB_ImageTypeOfName(source.c_str());
  fs::path name = file.source.filename();
  // The loader goes by the name's extension and does not know this longer one, so the file is
  // treated as JPEG and stored under .jpg.
  if (type == GUIB_IMAGE_UNKNOWN && AsciiUpper(name.extension().string()) == ".JPEG") {
    type = GUIB_IMAGE_JPEG;
    name.replace_extension(".jpg");
  }
  if (type != GUIB_IMAGE_UNKNOWN) {
    // The name alone proves nothing, so the picture is really loaded. The pixels serve only as a
    // test and are freed at once; if loading fails, the conversion below is tried.
    c_GUIB_FileImageSource reader(source.c_str());
    GUIB_ImageData image{};
    if (reader.IsOpen() && GUIB_LoadImageFrom(reader, type, &image)) {
      std::free(image.pixels);
      *stored = "Pictures\\" + name.string();
      fs::create_directories(setup_ / "Pictures", ec);
      return StageFile(file.source, setup_ / "Pictures" / name, false);
    }
  }
  // Otherwise ImageMagick makes a TGA of it (with alpha when it has alpha).
  name.replace_extension(".tga");
  const fs::path target = setup_ / "Pictures" / name;
  fs::create_directories(target.parent_path(), ec);
  // The [0] selects the first image of a file that holds several, such as an animation, and the
  // tga: prefix fixes the output format regardless of the name.
  const std::string input = source + "[0]", output = "tga:" + target.string();
  std::vector<std::string> args = {"convert", input, "-auto-orient", "-depth", "8", output};
  std::vector<char*> argv;
  // The pointers refer to the strings in args, so args must not change until the process is
  // started. The list has to end with a null pointer.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  // No shell is involved, so blanks or quotes in a path need no escaping. A conversion counts only
  // if the process started, ended by itself and returned 0.
  if (posix_spawnp(&pid, "convert", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Fail(where, source + " is a picture the program cannot read, and ImageMagick's convert cannot convert it");
  // The result is loaded with the program's own reader too, so an output it does not accept fails
  // the build here.
  c_GUIB_FileImageSource reader(target.string().c_str());
  GUIB_ImageData image{};
  if (!reader.IsOpen() || !GUIB_LoadImageFrom(reader, GUIB_IMAGE_TGA, &image))
    return Fail(where, source + " converted to a TGA that the program cannot read");
  std::free(image.pixels);
  Touch(target);
  std::fprintf(stderr, "dist build: %s converted to Pictures\\%s\n", source.c_str(), name.string().c_str());
  *stored = "Pictures\\" + name.string();
  return true;
}

bool Builder::SlotFiles() {
  for (const ProjectSlotFile& file : p_.slotFiles) {
    const ML_SlotInfo* row = ML_FindSlot(file.slot);
    // This also catches a second file for the same slot, because the first one has entered its
    // name into texts_ by then.
    if (texts_.count(file.slot) || baseSlots_.count(file.slot)) {
      Fail(file.place.Text(), ML_SlotName(file.slot) + " is named in [texts] or the base texts too; give it in one place");
      continue;
    }
    std::string stored;
    // Files of the medium lie openly beside the archives in out_, so their slot holds the bare
    // name. The others go into setup.cbf below the slot's folder, which becomes part of the name.
    if (row->place == ML_SlotPlace::Medium) {
      stored = file.source.filename().string();
      if (!StageFile(file.source, out_ / stored, false)) continue;
    } else if (std::string(row->folder) == "Pictures") {
      if (!StorePicture(file, &stored)) continue;
    } else {
      stored = std::string(row->folder) + "\\" + file.source.filename().string();
      if (!StageFile(file.source, setup_ / row->folder / file.source.filename(), false)) continue;
    }
    texts_[file.slot] = FromUtf8(stored);
  }
  return ok_;
}

// The stored form of a UTF-8 source: its encoding given or the narrowest that holds it.
bool Stored(const std::u16string& text, const std::string& encodingName, const std::string& where,
            std::vector<uint8_t>* bytes, std::string* error) {
  // Without a known encoding name the text decides for itself. A named encoding that lacks a
  // character gives an error with the character's line instead of a replacement.
  const StoredEncoding encoding = EncodingNamed(encodingName).value_or(NarrowestEncoding(text));
  if (const auto unstorable = FirstUnstorable(text, encoding)) {
    *error = where + ":" + std::to_string(unstorable->line) + ": error: " + DescribeUnit(unstorable->unit) +
             " does not fit " + EncodingName(encoding) + "; choose utf16";
    return false;
  }
  *bytes = EncodeStored(text, encoding);
  return true;
}

// Checks, encodes and stages the texts and the license of each language. A faulty language is
// skipped and the next one is still examined, so that all faults come out in one run.
bool Builder::Languages() {
  std::set<std::string> seen;
  for (const ProjectLanguage& language : p_.languages) {
    const auto row = std::find_if(std::begin(INST_Languages), std::end(INST_Languages),
                                  [&](const INST_Language& l) { return language.id == l.id; });
    if (row == std::end(INST_Languages)) {
      Fail(language.place.Text(), "\"" + language.id + "\" is no language id of the program; the ids are in docs/slots.md");
      continue;
    }
    if (!seen.insert(language.id).second) Fail(language.place.Text(), language.id + " is given twice");
    std::u16string texts, license;
    if (!ReadUtf8(language.texts, &texts) || !ReadUtf8(language.license, &license)) continue;
    std::string error;
    std::vector<uint8_t> textBytes, licenseBytes;
    // Texts and license are encoded separately: with no encoding named, each gets the narrowest
    // that holds it, and the two may differ.
    if (!Stored(texts, language.encoding, language.texts.string(), &textBytes, &error) ||
        !Stored(license, language.encoding, language.license.string(), &licenseBytes, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      ok_ = false;
      continue;
    }
    bool parsed = true;
    SetSlots check(language.texts.string(), &parsed);
    ML_Free();
    // Parses the encoded bytes rather than the source text, so the check sees exactly what goes
    // into the file.
    ML_iParseBytes(textBytes.data(), textBytes.size(), language.id.c_str(), &check);
    ML_Free();
    if (!parsed) Fail(language.texts.string(), "has errors (above)");
    if (!WriteFileBytes(setup_ / "Languages" / (language.id + ".txt"), textBytes) ||
        !WriteFileBytes(setup_ / "Languages" / (language.id + ".la"), licenseBytes))
      Fail(stage_.string(), "cannot be written");
    // Moved only now, after the parse and the writing have used the bytes.
    languageTexts_[language.id] = std::move(textBytes);
    licenses_[language.id] = license;
    languageSummary_.push_back(language.id + ": " + std::to_string(check.lines.size()) + " texts of its own");
  }
  return ok_;
}

// ---- the fonts -------------------------------------------------------------------------------

std::string Ranges(const std::set<char16_t>& chars) {
  // Turns sorted characters into the list that font build takes: 65, 66, 67 and 97 become
  // 65-67,97.
  std::string out;
  for (auto it = chars.begin(); it != chars.end();) {
    char16_t first = *it, last = first;
    while (++it != chars.end() && *it == last + 1) last = *it;
    out += (out.empty() ? "" : ",") + std::to_string(first) + (last != first ? "-" + std::to_string(last) : "");
  }
  return out;
}

// Builds one font with the characters of its texts, the printable ASCII range and those the
// project adds. Ranges need no merging here, as the set already drops duplicates.
bool Builder::BuildFont(const ProjectFont& font, const std::set<char16_t>& texts, const fs::path& target) {
  std::set<char16_t> chars = texts;
  for (char16_t c = kProgramDrawsFirst; c <= kProgramDrawsLast; ++c) chars.insert(c);
  // A line break separates lines and is not drawn, so it needs no glyph.
  chars.erase(u'\n');
  std::string extra = Ranges(chars);
  if (!font.chars.empty()) extra += "," + font.chars;
  char colour[16];
  std::snprintf(colour, sizeof colour, "0x%08X", unsigned(font.colour));
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (RunNested(KvTool_FontCommands, {"font", "build", font.face.string(), "--size", std::to_string(font.size), target.string(),
                              "--chars", extra, "--colour", colour, "--force"},
                true) != 0)
    return Fail(font.place.Text(), "the font " + target.filename().string() + " cannot be built (see above)");
  Touch(target);
  return true;
}

// Lets unique_ptr give up these objects through Release instead of delete.
struct Released {
  void operator()(c_GUIB_BasicObject* object) const { object->Release(); }
};

size_t GlyphsOf(const fs::path& file) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(file.string(), &bytes, &error)) return 0;
  // The font is declared after the store, and the store after the bytes, so they are released in
  // the opposite order and nothing is freed while a later object could still use it.
  const std::unique_ptr<c_GUIB_RecordStore, Released> store(new c_GUIB_RecordStore(bytes.data(), bytes.size()));
  const std::unique_ptr<c_GUIB_Font, Released> font(new c_GUIB_Font());
  font->LoadFromStore(store.get(), 0);
  return font->GetGlyphCount();
}

void AddUnits(std::set<char16_t>* chars, const std::u16string& text) { chars->insert(text.begin(), text.end()); }

// Collects the characters that each language shows and builds its fonts from them, then the
// program's own fonts. It needs dataBytes_ with the project's texts, so StoreData must have run
// before.
bool Builder::Fonts() {
  std::set<char16_t> allMenus, dialog;
  for (const char16_t* text : kLanguageDialogTexts) AddUnits(&dialog, text);
  size_t summary = 0;
  for (const ProjectLanguage& language : p_.languages) {
    const auto texts = languageTexts_.find(language.id);
    if (texts == languageTexts_.end()) continue;
    // The texts as the program will hold them for this language.
    ML_Free();
    ML_SetString(ML_SLOT_FALLBACK, "");
    // The base texts go in first and the language's own after them, into the one table that the
    // loop below reads.
    ML_iLoadBuffer(dataBytes_.data(), dataBytes_.size(), "ENG");
    ML_iLoadBuffer(texts->second.data(), texts->second.size(), language.id.c_str());
    std::set<char16_t> body, menu;
    // A row may cover a range of slots. Characters of menu slots are kept apart from the rest, and
    // slots that no font draws are left out.
    for (const ML_SlotInfo& row : ML_SlotTable())
      for (unsigned slot = row.first; slot <= row.last; ++slot)
        if (ML_IsSet(slot) && row.font != ML_SlotFont::None)
          AddUnits(row.font == ML_SlotFont::Menu ? &menu : &body, ML_GetStringW(slot));
    ML_Free();
    AddUnits(&body, licenses_[language.id]);
    allMenus.insert(menu.begin(), menu.end());
    // The name is read byte by byte. Going through uint8_t keeps a byte such as 0xE9 at 0x00E9; a
    // signed char would widen to 0xFFE9.
    for (const INST_Language& l : INST_Languages)
      if (language.id == l.id)
        for (const char* c = l.name; *c; ++c) dialog.insert(char16_t(uint8_t(*c)));
    const fs::path dir = setup_ / "Languages";
    BuildFont(language.font, body, dir / (language.id + ".fnt"));
    std::string glyphs = std::to_string(GlyphsOf(dir / (language.id + ".fnt"))) + " glyphs";
    // Without a menu font of its own, a language's menu characters are still in allMenus, from
    // which tahoma15.fnt is built.
    if (language.menuFont) {
      BuildFont(*language.menuFont, menu, dir / (language.id + ".mfnt"));
      glyphs += ", menu font " + std::to_string(GlyphsOf(dir / (language.id + ".mfnt")));
    }
    if (summary < languageSummary_.size()) languageSummary_[summary++] += ", " + glyphs;
  }
  for (const auto& [name, font] : p_.programFonts) {
    // The first font gets the characters of the language dialog, the second those of all
    // languages' menus. Any other font gets just the ASCII range and the characters the project
    // lists.
    const std::set<char16_t> chars = name == "tahoma08.fnt" ? dialog : name == "tahoma15.fnt" ? allMenus : std::set<char16_t>{};
    BuildFont(font, chars, setup_ / name);
  }
  return ok_;
}

bool Builder::CopyNamed(const std::vector<ProjectFile>& files, const fs::path& into) {
  for (const ProjectFile& file : files) {
    std::string relative = file.name;
    // Names in the project may use backslashes, which would not separate folders on this platform.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::error_code ec;
    // For a folder, name stands for the target folder and the whole tree below the source is
    // copied into it; for a file, it is the target path itself.
    if (fs::is_directory(file.source, ec)) {
      for (auto& [below, size] : FilesBelow(file.source))
        if (!StageFile(file.source / below, into / relative / below, false)) return false;
    } else if (fs::is_regular_file(file.source, ec)) {
      if (!StageFile(file.source, into / relative, false)) return false;
    } else {
      return Fail(file.place.Text(), file.source.string() + " is neither a file nor a folder");
    }
  }
  return true;
}

// Data.txt as it stands, in its stored encoding, into the stage.
bool Builder::StoreData() {
  // Run calls this twice: first so that Fonts can load the texts, then again to overwrite the file
  // once slots 308 and 309 are known.
  std::string error;
  if (!Stored(data_, p_.baseEncoding, p_.baseTexts.string(), &dataBytes_, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return ok_ = false;
  }
  if (!WriteFileBytes(setup_ / "Data.txt", dataBytes_)) return Fail(setup_.string(), "cannot be written");
  return true;
}

void Builder::Summary() const {
  std::printf("%s:\n", out_.string().c_str());
  for (const DiskResult& disk : disks_)
    std::printf("  %-11s %6zu files, %12llu bytes in, %12llu bytes out\n", disk.archive.c_str(), disk.files,
                static_cast<unsigned long long>(disk.in), static_cast<unsigned long long>(disk.out));
  for (const std::string& language : languageSummary_) std::printf("  %s\n", language.c_str());
  std::printf("  %zu disk(s), %d MB of free space required\n", diskCount_, space_);
}

// The order matters: texts and layout are checked before the slow packing, the fonts need the
// finished texts, and slots 308 and 309 need the packed disks. setup.cbf comes last because it
// contains all of these.
bool Builder::Run() {
  std::error_code ec;
  fs::create_directories(out_, ec);
  if (ec) return Fail(out_.string(), "cannot be made: " + ec.message());
  stage_ = fs::path(out_.string() + ".stage");
  setup_ = stage_ / "setup";
  // A build that fails returns without clearing the stage, so what an earlier run left is removed
  // here before it could get into setup.cbf.
  fs::remove_all(stage_, ec);
  fs::create_directories(setup_ / "Languages", ec);

  std::vector<DiskPlan> disks;
  if (!BaseTexts() || !SlotFiles() || !PlanDisks(&disks)) return false;
  if (!CopyNamed(p_.setupFiles, setup_) || !CopyNamed(p_.mediumFiles, out_) || !Languages()) return false;

  if (!PackDisks(disks)) return false;

  // Data.txt with the project's texts; the fonts are built from it (the numbers of 308 and 309
  // are drawn with ASCII, which every font holds), then what the disks tell is added.
  std::string added = "\r\n// ---- from the project file " + p_.file.filename().string() + " ----\r\n";
  std::map<unsigned, ProjectPlace> places;
  for (const ProjectText& text : p_.texts) places[text.slot] = text.place;
  // SlotLines returns text even when it finds a fault, so its errors show only in ok_, which is
  // tested before the fonts are built.
  for (const auto& [slot, value] : texts_) added += SlotLines(slot, value, places[slot]);
  data_ += FromUtf8(added);
  if (!StoreData() || !ok_ || !Fonts()) return false;

  // What the installation needs: the game, setup.cbf (at most its files and a directory) and the
  // uninstaller.
  uint64_t setupBytes = data_.size() * 2 + 4096;
  for (auto& [file, size] : FilesBelow(setup_)) setupBytes += size;
  // Rounds up to whole megabytes and then adds the allowance: 100 MB of game and 1.2 MB of setup
  // files make 102, and with the 8 on top slot 308 gets 110.
  const uint64_t needMb = (gameBytes_ + setupBytes + kMegabyte - 1) / kMegabyte + kUninstallerAllowanceMb;
  if (space_ == 0) {
    space_ = int32_t(needMb);
  } else if (uint64_t(space_) < needMb) {
    Fail(places[308].Text(), "required_space_mb = " + std::to_string(space_) + " is less than the " +
                                 std::to_string(needMb) + " MB the installation needs; raise it or leave it out");
  }
  // Taken before setup.cbf joins disks_, so that slot 309 counts the game disks alone.
  diskCount_ = disks_.size();
  data_ += FromUtf8(SlotLines(308, FromUtf8(std::to_string(space_)), {}) +
                    SlotLines(309, FromUtf8(std::to_string(diskCount_)), {}));
  if (!StoreData() || !ok_) return false;

  // Every file of setup.cbf carries the release time when the project gives one.
  for (auto& [file, size] : FilesBelow(setup_)) Touch(setup_ / file);
  Step("packing setup.cbf");
  const fs::path setupArchive = out_ / "setup.cbf";
  if (RunNested(KvTool_ArchiveCommands, PackCommand(setupArchive, setup_), true) != 0)
    return Fail(setupArchive.string(), "cannot be packed (see above)");
  uint64_t setupIn = 0;
  const auto setupFiles = FilesBelow(setup_);
  for (const auto& [file, size] : setupFiles) setupIn += size;
  disks_.push_back({"setup.cbf", setupFiles.size(), setupIn, fs::file_size(setupArchive, ec)});
  fs::remove_all(stage_, ec);
  Summary();

  Step("checking the distribution");
  Findings findings;
  CheckDistribution(out_, &findings);
  std::printf("dist check: %d error(s), %d warning(s)\n", findings.errors(), findings.warnings());
  // Warnings are printed but do not fail the build. The packed files stay in out_ even when the
  // check finds errors.
  return findings.errors() == 0;
}

}  // namespace

bool WriteFileBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  FILE* out = std::fopen(file.string().c_str(), "wb");
  if (!out) return false;
  // The count is taken first and the file closed in either case, so a short write leaks no handle.
  // Closing flushes the buffer, so its result counts as well.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

bool BuildDistribution(const Project& project, const fs::path& out) {
  Builder builder(project, out);
  return builder.Run();
}

}  // namespace kvtool
