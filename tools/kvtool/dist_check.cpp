// The distribution check. It reads the folder as the setup program does: setup.cbf and each disk
// mounted with BigFile, the texts parsed by the text database's own parser for every language of
// the program's language table, the fonts and pictures loaded with the GUI library's loaders,
// every disk listed with the copy engine's own file list and name rule.
#include "tools/kvtool/dist_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <cctype>
#include <set>
#include <vector>

#include "app/inst_language.h"
#include "app/inst_gui.h"
#include "app/inst_pages.h"
#include "bigfile/bigfile.h"
#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_image.h"
#include "installer/inst_copy.h"
#include "installer/inst_installation.h"
#include "installer/inst_link_name.h"
#include "installer/inst_record.h"
#include "platform/w_list.h"
#include "textdb/ml_parse.h"
#include "textdb/ml_slots.h"
#include "textdb/ml_text.h"
#include "tools/kvtool/commands.h"
#include "tools/kvtool/archive_session.h"
#include "tools/kvtool/dist_text.h"
#include "tools/kvtool/nested_command.h"

namespace fs = std::filesystem;

namespace kvtool {

// Deduplicates on the whole line, so the same finding met again, such as one in the base texts
// seen through several languages, is printed and counted once. Two findings that differ only in
// place or kind stay separate. `count` moves only when a line is printed, so the totals match the
// output.
void Findings::Print(const std::string& where, const char* kind, const std::string& what, int* count) {
  const std::string line = where + ": " + kind + ": " + what;
  if (!printed_.insert(line).second) return;
  std::printf("%s\n", line.c_str());
  ++*count;
}

// CheckDialogFont joins these with the language names and asks tahoma08.fnt for a glyph for each
// character, so changing a text here changes what that font must hold.
const char16_t* const kLanguageDialogTexts[3] = {u"Select language", u"Ok", u"Quit"};

namespace {

constexpr const char* kSetup = "setup.cbf";
constexpr const char* kBaseFile = "Data.txt";
// Data.txt is parsed under this id whichever language is being checked; the language's own file is
// then parsed under its own id.
constexpr const char* kBaseLanguage = "ENG";
constexpr uint64_t kMegabyte = 1 << 20;

// The step through uint8_t keeps bytes above 0x7F from being sign-extended: where char is signed,
// 0xE9 would otherwise become 0xFFE9 instead of U+00E9. A null pointer gives an empty string.
std::u16string Widen(const char* narrow) {
  std::u16string out;
  for (const char* p = narrow; p && *p; ++p) out += char16_t(uint8_t(*p));
  return out;
}

std::string Quoted(const std::u16string& text) { return "\"" + EncodeUtf8(text) + "\""; }

// Link names and the Start-menu folder are made from the language's wide text, with the
// characters Windows refuses in names replaced; the product name (401) also names the Uninstall
// entry's key and the installation's paths, which stay in the 8-bit code page.
bool IsMadeFromWideText(unsigned slot) {
  switch (slot) {
    case 405: case 408: case 410: case 414: case 430: case 442: return true;
    default: return false;
  }
}

// The mask keeps the result to two digits, so "0xFF" and its terminator fit the buffer whatever is
// passed in.
std::string Hex(unsigned byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte & 0xFF);
  return text;
}

// The file of `dir` with this name in any letter case, as the program finds files.
std::optional<fs::path> FindInFolder(const fs::path& dir, const std::string& name) {
  // A folder that cannot be opened sets `ec` and yields an empty iteration, so it reads as "not
  // found" instead of throwing.
  std::error_code ec;
  const std::string upper = AsciiUpper(name);
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec))
    if (AsciiUpper(entry.path().filename().string()) == upper) return entry.path();
  return std::nullopt;
}

// A file of the mounted archives, read whole through BigFile; none when it does not open.
std::optional<std::vector<uint8_t>> ReadMounted(const std::string& name, uint64_t limit) {
  const BF_Handle file = BF_Open(name.c_str(), 0);
  if (!file) return std::nullopt;
  // A file longer than `limit` is cut there, not refused. The callers pass the limits of the text
  // and license loaders, and these also keep the size within the 32 bits that BF_Read takes.
  const uint64_t size = std::min<uint64_t>(BF_GetSize(file), limit);
  std::vector<uint8_t> bytes(size);
  const uint32_t got = size ? BF_Read(file, bytes.data(), uint32_t(size)) : 0;
  BF_Close(file);
  // After a short read only the bytes that arrived are kept. An empty file therefore gives an
  // empty vector, while a file that does not open gives no value at all; callers report only the
  // latter as missing.
  bytes.resize(got);
  return bytes;
}

// GUI objects are given up through Release, not delete, so FontRef needs this deleter. unique_ptr
// does not call it for a null pointer, which LoadFont returns for a font it cannot use.
struct Released {
  void operator()(c_GUIB_BasicObject* object) const { object->Release(); }
};
using FontRef = std::unique_ptr<c_GUIB_Font, Released>;

// A font file of setup.cbf loaded as the program loads it; null when it holds no glyph.
FontRef LoadFont(const std::string& name) {
  // Tested before construction, so that a missing file and a font without glyphs come back as the
  // same null and callers need one test only.
  if (!BF_FileExists(name.c_str())) return nullptr;
  FontRef font(new c_GUIB_Font(name.c_str()));
  if (font->GetGlyphCount() == 0) return nullptr;
  return font;
}

// Looks up each UTF-16 unit by itself, so a surrogate pair counts as two units. The set names each
// missing unit once and in code order, however often the text uses it. Line breaks are passed over
// because they need no glyph.
std::u16string MissingGlyphs(c_GUIB_Font* font, const std::u16string& text) {
  std::set<char16_t> missing;
  for (const char16_t unit : text) {
    if (unit == '\n' || missing.count(unit)) continue;
    GUIB_Glyph* glyph = nullptr;
    // Each glyph obtained is released at once under the same unit; only its existence matters
    // here.
    if (font->GetGlyph(unit, &glyph)) font->ReleaseGlyph(unit);
    else missing.insert(unit);
  }
  return std::u16string(missing.begin(), missing.end());
}

std::string DescribeUnits(const std::u16string& units) {
  std::string out;
  for (const char16_t unit : units) out += (out.empty() ? "" : ", ") + DescribeUnit(unit);
  return out;
}

// Where each slot got its text while one file was parsed, and the parser's own findings.
class SlotLines : public ML_ParseObserver {
 public:
  // Keeps the pointer without owning it: the Findings object must live at least as long as the
  // parse that reports through this observer.
  SlotLines(std::string file, Findings* findings) : file_(std::move(file)), findings_(findings) {}
  bool OnError(int line, const W_WChar* message) override {
    std::string text = EncodeUtf8(message);
    const std::string suffix = " (line " + std::to_string(line) + ")";
    if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
      text.resize(text.size() - suffix.size());
    findings_->Error(At(line), text + " The program stops loading the file here.");
    return false;  // as the program: the rest of the file is not loaded
  }
  // A slot set twice in a file keeps the later line, since the assignment overwrites the earlier
  // one. Messages then point at the last line that set it.
  void OnText(int line, int slot) override { lines_[unsigned(slot)] = line; }
  void OnUnclosedComment(int line) override {
    findings_->Error(At(line), "the comment that \"/*\" opens here is never closed: every line after it is "
                               "passed over; close it with \"*/\"");
  }
  void OnAddressCut(int line) override {
    findings_->Warning(At(line), "the \"//\" of the address starts a comment and cuts the line there; write the "
                                 "slashes as \"\\/\\/\"");
  }
  // No value means that this file did not set the slot, which lets CheckLanguage fall back from
  // the language's file to the base file.
  std::optional<int> LineOf(unsigned slot) const {
    const auto it = lines_.find(slot);
    return it == lines_.end() ? std::nullopt : std::optional<int>(it->second);
  }
  std::string At(int line) const { return file_ + ":" + std::to_string(line); }
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  Findings* findings_;
  std::map<unsigned, int> lines_;
};

// A slot value of one language, remembered for the checks that need the disks.
struct LanguageFacts {
  std::string id;
  std::string file;                      // its text file in setup.cbf, for messages
  std::map<unsigned, std::string> where;  // slot -> the place that set it
  // Filled by CheckSlot only from slots 309 and 308 that are set and hold a valid number. An empty
  // value thus covers both "not set" and "already reported as malformed"; CheckDisks then takes
  // one disk, and Run treats the space as not given.
  std::optional<int32_t> diskCount, space;
  std::vector<std::pair<unsigned, std::string>> installed;  // 400, 415 as named
};

// Works in one fixed order. CheckLanguage fills `languages_` while setup.cbf is mounted,
// CheckDisks adds `installed_` and `diskBytes_` from the disks, and Run then compares the two. The
// text database is shared by the whole process, so CheckSlot sees whichever language was parsed
// last.
class Checker {
 public:
  Checker(const fs::path& dir, Findings* findings) : dir_(dir), f_(*findings) {}
  void Run();

 private:
  std::string InSetup(const std::string& name) const { return std::string(kSetup) + ":" + name; }
  void CheckEncoding(const std::string& where, const std::vector<uint8_t>& bytes, bool license);
  void CheckLanguage(int row, const std::vector<uint8_t>& base);
  void CheckSlot(const ML_SlotInfo& row, unsigned slot, const std::string& where, c_GUIB_Font* body,
                 c_GUIB_Font* menu, const std::string& bodyName, const std::string& menuName, LanguageFacts* facts);
  void CheckDialogFont(const std::vector<int>& rows);
  void CheckIcons();
  void CheckDisks();

  fs::path dir_;
  // A reference to the caller's object, so findings from all the checks share one set of printed
  // lines and one pair of totals.
  Findings& f_;
  std::vector<LanguageFacts> languages_;
  std::set<std::string> installed_;  // lower-case names below the installation directory
  // The sum of the totals that the copy engine's file list gives for the disks that could be
  // mounted. Run adds the size of setup.cbf before comparing it with slot 308.
  uint64_t diskBytes_ = 0;
};

// Decodes the bytes with the loader the program uses for that kind of text, then looks for damage
// in the result. Licenses and slot texts have different loaders, so the caller must say which one
// applies.
void Checker::CheckEncoding(const std::string& where, const std::vector<uint8_t>& bytes, bool license) {
  bool utf16 = false;
  const std::u16string loaded = license ? INST_LicenseText(reinterpret_cast<const char*>(bytes.data()), bytes.size())
                                        : DecodeAsLoaded(bytes, &utf16);
  // The license loader does not report its encoding, so it is read from the first two bytes: FF FE
  // marks UTF-16LE. A file shorter than two bytes counts as 8-bit.
  if (license) utf16 = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  // The advice depends on the encoding found. UTF-8 sequences inside a UTF-16 file mean that the
  // damage came before the conversion, so storing the file as UTF-16 again would not cure it; an
  // 8-bit file only needs the right encoding.
  const std::string fix = utf16 ? "the text was converted twice; store it once, from its UTF-8 source, as UTF-16LE"
                                : "store it as ISO-8859-1 (8-bit) or as UTF-16LE with a byte-order mark";
  // The second argument is true only for an 8-bit slot text, not for a license or a UTF-16 file.
  // Only the first undecodable place is reported, while the loop below reports every encoding
  // fault.
  if (const auto broken = FirstUndecodable(loaded, !utf16 && !license))
    f_.Error(where + ":" + std::to_string(broken->line),
             std::string(broken->zero ? "a zero byte in an 8-bit file (a UTF-16 file of odd size?)"
                                      : "half of a UTF-16 surrogate pair") +
                 ": the text does not decode cleanly; store it again from its source");
  for (const EncodingFault& fault : FindEncodingFaults(loaded)) {
    const std::string at = where + ":" + std::to_string(fault.line);
    if (fault.utf8)
      f_.Error(at, "UTF-8 bytes that the program reads one character each: it shows " + Quoted(fault.seen) +
                       " for " + Quoted(fault.meant) + "; " + fix);
    else
      f_.Error(at, "the Windows-1252 byte " + Hex(fault.seen[0]) +
                       (fault.meant.empty() ? "" : " (" + Quoted(fault.meant) + ")") +
                       " is a control character in the ISO-8859-1 the program reads; " +
                       (utf16 ? fix : "store the file as UTF-16LE with a byte-order mark"));
  }
}

// Reads the slot from the text database, so the language must already be parsed. It works in three
// steps: glyphs for the text, then the rule for the slot's type, then the name rule. The last
// applies whatever the type, so one slot can produce several findings.
void Checker::CheckSlot(const ML_SlotInfo& row, unsigned slot, const std::string& where, c_GUIB_Font* body,
                        c_GUIB_Font* menu, const std::string& bodyName, const std::string& menuName,
                        LanguageFacts* facts) {
  const std::string name = "slot " + std::to_string(slot) + " " + ML_SlotName(slot);
  // Both forms are needed: the wide text is what is drawn and shown in messages, the narrow one is
  // what file lookups, numbers and 8-bit names use. A null from either getter becomes an empty
  // string.
  const std::u16string wide = ML_GetStringW(slot) ? ML_GetStringW(slot) : u"";
  const std::string narrow = ML_GetString(slot) ? ML_GetString(slot) : "";
  const bool set = ML_IsSet(slot);
  // Not the same question as `set`: a slot can be set by a file and still hold a text that the
  // installer treats as no value. Such a slot skips the lookups below that need a real name.
  const bool given = INST_TextIsSet(narrow.c_str()) != 0;

  // Slots whose row names neither font get a null font here and skip the glyph test.
  c_GUIB_Font* font = row.font == ML_SlotFont::Body ? body : row.font == ML_SlotFont::Menu ? menu : nullptr;
  if (font && set) {
    const std::u16string missing = MissingGlyphs(font, wide);
    if (!missing.empty())
      f_.Error(where, name + ": " + (font == body ? bodyName : menuName) + " has no glyph for " +
                          DescribeUnits(missing) + ", which the page drops; build the font with these characters");
  }
  // The checks below judge a value that some file supplied. A required slot that no file sets is
  // reported by CheckLanguage instead.
  if (!set) return;
  switch (row.type) {
    case ML_SlotType::Number: {
      // Tested apart from ML_GetNumber so that only plain digits pass: "-5", "12 MB" and an empty
      // text are all refused here.
      const bool digits = !narrow.empty() && std::all_of(narrow.begin(), narrow.end(), [](char c) { return c >= '0' && c <= '9'; });
      int32_t value = 0;
      if (!digits || !ML_GetNumber(slot, &value))
        f_.Error(where, name + " holds " + Quoted(wide) + ": a number (decimal digits) is meant");
      else if (slot == 309) facts->diskCount = value;
      else if (slot == 308) facts->space = value;
      break;
    }
    case ML_SlotType::Date:
      if (!ML_IsVersionDate(narrow))
        f_.Error(where, name + " holds " + Quoted(wide) + ": a date y.m.d is meant (years since 2000, month 1-12, "
                                                         "day 1-31), as 5.9.14 for 14 September 2005");
      break;
    case ML_SlotType::File:
      // Only remembered at this point, because the disks have not been listed yet. Run compares
      // these names with `installed_` after CheckDisks.
      if (row.place == ML_SlotPlace::Installed && !narrow.empty()) facts->installed.emplace_back(slot, narrow);
      if (!given) break;
      // Existence comes first in the chain, so a missing picture is reported as missing and not a
      // second time as unreadable.
      if (row.place == ML_SlotPlace::Setup && !BF_FileExists(narrow.c_str())) {
        f_.Error(where, name + " names " + Quoted(wide) + ", which setup.cbf does not hold; add the file");
      } else if (row.place == ML_SlotPlace::Setup && std::string(row.folder) == "Pictures") {
        // Loading the picture in full is the test: the loader itself decides which formats pass.
        // On success the pixels belong to this code and are freed at once.
        GUIB_ImageData image{};
        if (GUIB_LoadImage(narrow.c_str(), &image)) {
          std::free(image.pixels);
        } else {
          f_.Error(where, name + " names the picture " + Quoted(wide) +
                              ", which the program cannot read: it reads .bmp (24 or 8 bits, uncompressed, Windows "
                              "header), .tga and .jpg (RGB or grey); convert it (dist build converts pictures)");
        }
      } else if (row.place == ML_SlotPlace::Medium && !FindInFolder(dir_, narrow)) {
        f_.Error(where, name + " names " + Quoted(wide) + ", which is not beside setup.cbf; put it there");
      }
      break;
    case ML_SlotType::Folder:
      // A folder in setup.cbf matters only when slot 302 has a value; without one the folder slot
      // is not checked.
      if (row.place == ML_SlotPlace::Setup && INST_TextIsSet(ML_GetString(302))) {
        BF_FindData find{};
        const std::string pattern = narrow + "\\*.*";
        // An archive folder is known by its contents: one match for the name plus "\*.*" is
        // enough. The search is closed whether or not it found something.
        const bool holds = BF_FindFirst(pattern.c_str(), 1, &find) != nullptr;
        BF_FindClose(&find);
        if (!holds) f_.Error(where, name + " names the folder " + Quoted(wide) + ", which setup.cbf does not hold");
      }
      break;
    case ML_SlotType::Address:
      // The rule for what may be opened is applied to these two slots only; other address slots
      // pass without a check.
      if (given && (slot == 305 || slot == 431) && !INST_LinkTargetAllowed(narrow.c_str()))
        f_.Warning(where, name + " holds " + Quoted(wide) + ", which the program does not open: it opens web "
                                                           "addresses (http, https) and documents (.txt, .htm, .html, .pdf, .rtf, .doc)");
      break;
    case ML_SlotType::Text: break;
  }
  // For names made from the wide text the program replaces refused characters, so the outcome is
  // only a different name and a warning is enough. In the branch below the name is used as it
  // stands and a refused one cannot be made, so that is an error.
  if (row.nameRule && !narrow.empty() && IsMadeFromWideText(slot)) {
    const std::u16string made = INST_SafeFileName(wide.c_str());
    if (made != wide)
      f_.Warning(where, name + " holds " + Quoted(wide) + ", a name Windows refuses as it stands: it is made as " +
                            Quoted(made) + " (\\ / : * ? \" < > |, control characters and a final dot or blank "
                                           "become _, a device name such as CON gets _ in front)");
  } else if (row.nameRule && !narrow.empty()) {
    // A name of type Text is a single name, so a backslash in it is refused. The other types may
    // hold a path, where a backslash separates the parts.
    const bool linkName = row.type == ML_SlotType::Text;
    // Looked for before the general name rule so that the message gives the cause. U+0141 (321) is
    // at or above 0x100 and is reported as itself, not as the "?" it turns into; U+00E9 (233)
    // passes.
    const auto wideUnit = std::find_if(wide.begin(), wide.end(), [](char16_t u) { return u >= 0x100; });
    if (wideUnit != wide.end())
      f_.Error(where, name + " holds " + DescribeUnit(*wideUnit) + ", outside the 8-bit code page the program makes "
                                                                   "names in: it becomes \"?\" and the name cannot be made; use characters of ISO-8859-1");
    else if (!INST_IsSafeName(narrow.c_str()) || (linkName && narrow.find('\\') != std::string::npos))
      f_.Error(where, name + " holds " + Quoted(wide) + ", a name Windows or the program refuses: no " +
                          (linkName ? "\\ " : "") + ": / * ? \" < > | or control characters, no final dot or blank, no "
                                                    "device name such as CON or AUX, no . or .. part");
  }
}

// Parses one language afresh and checks its slots, fonts and license. `base` holds the bytes of
// Data.txt, read once by Run and parsed again for each language. If the language's text file
// cannot be read, nothing is added to `languages_`, so the later checks do not judge it.
void Checker::CheckLanguage(int row, const std::vector<uint8_t>& base) {
  const INST_Language& language = INST_Languages[row];
  const std::string id = language.id;
  const std::string textName = "Languages\\" + id + ".txt";
  LanguageFacts facts;
  facts.id = id;
  facts.file = InSetup(textName);
  const auto bytes = ReadMounted(textName, ML_FILE_MAX_BYTES);
  if (!bytes) {
    f_.Error(facts.file, "cannot be read from setup.cbf");
    return;
  }
  CheckEncoding(facts.file, *bytes, false);

  // As the program loads it: the base texts for ENG, then the language's file on top.
  ML_Free();
  // Set after the database is emptied and before either file is parsed, so each language starts
  // from the same state and no slot of the previous one still counts as set.
  ML_SetString(ML_SLOT_FALLBACK, "");
  Findings quiet;  // the base file's own findings are reported once, by Run
  SlotLines baseLines(InSetup(kBaseFile), &quiet);
  ML_iParseBytes(base.data(), base.size(), kBaseLanguage, &baseLines);
  SlotLines ownLines(facts.file, &f_);
  ML_iParseBytes(bytes->data(), bytes->size(), id.c_str(), &ownLines);
  // Names the place a maintainer must edit: the line in the language's file if it sets the slot,
  // otherwise the line in Data.txt, otherwise the language's file without a line. The order
  // follows the loading order, in which the language's file overrides the base.
  auto whereSet = [&](unsigned slot) {
    if (const auto line = ownLines.LineOf(slot)) return ownLines.At(*line);
    if (const auto line = baseLines.LineOf(slot)) return baseLines.At(*line);
    return facts.file;
  };

  const std::string bodyName = "Languages\\" + id + ".fnt";
  std::string menuName = "Languages\\" + id + ".mfnt";
  const FontRef body = LoadFont(bodyName);
  if (!body) f_.Error(InSetup(bodyName), "missing or holds no glyph: the " + id + " pages draw no text; add the font");
  // A language's own menu font is optional. The shared tahoma15.fnt takes its place, and
  // `menuName` changes with it so that glyph messages name the font really tested.
  FontRef menu = LoadFont(menuName);
  if (!menu) {
    menuName = "tahoma15.fnt";
    menu = LoadFont(menuName);
    if (!menu) f_.Error(facts.file, "no " + id + ".mfnt and no tahoma15.fnt: the step buttons draw no text; add a menu font");
  }

  int32_t disks = 1;
  ML_GetNumber(309, &disks);
  for (const ML_SlotInfo& info : ML_SlotTable()) {
    if (info.required && !ML_IsSet(info.first))
      f_.Warning(facts.file, "slot " + std::to_string(info.first) + " " + info.name + " (" + info.use +
                                 ") is set by no file: the program shows the fallback text there");
    // A row that covers several slots is cut off at slot 309 plus the number of disks: with 3
    // disks it ends at 312 even if the table goes further. A negative count is taken as 0.
    const unsigned last = info.first == info.last ? info.first : std::min<unsigned>(info.last, 309u + unsigned(std::max(disks, 0)));
    for (unsigned slot = info.first; slot <= last; ++slot)
      CheckSlot(info, slot, whereSet(slot), body.get(), menu.get(), bodyName, menuName, &facts);
  }
  // These two texts are used as formats for one number. They are tested only when set, since the
  // loop above already covers required slots without a text.
  for (const unsigned format : {56u, 197u}) {
    const W_WChar* text = ML_GetStringW(format);
    if (ML_IsSet(format) && ML_CheckIntFormat(text) != 1)
      f_.Warning(whereSet(format), "slot " + std::to_string(format) + " " + ML_SlotName(format) + " " +
                                       Quoted(text) + " must hold exactly one %d; it is shown as it stands");
  }

  const std::string licenseName = "Languages\\" + id + ".la";
  const auto license = ReadMounted(licenseName, INST_LICENSE_MAX_BYTES);
  if (!license) {
    f_.Error(InSetup(licenseName), "missing: the license page shows no text; add the license");
  } else {
    CheckEncoding(InSetup(licenseName), *license, true);
    if (body) {
      // Uses the license loader's result, not the raw bytes, so a byte-order mark or the 8-bit
      // form is handled as on the license page. It is skipped without a body font, which has been
      // reported already.
      const std::u16string missing =
          MissingGlyphs(body.get(), INST_LicenseText(reinterpret_cast<const char*>(license->data()), license->size()));
      if (!missing.empty())
        f_.Error(InSetup(licenseName), bodyName + " has no glyph for " + DescribeUnits(missing) +
                                           ", which the license page drops; build the font with these characters");
    }
  }
  for (const ML_SlotInfo& info : ML_SlotTable())
    for (unsigned slot = info.first; slot <= std::min(info.last, 309u + unsigned(std::max(disks, 0))); ++slot)
      facts.where[slot] = whereSet(slot);
  languages_.push_back(std::move(facts));
}

void Checker::CheckDialogFont(const std::vector<int>& rows) {
  const FontRef font = LoadFont("tahoma08.fnt");
  if (!font) {
    f_.Error(InSetup("tahoma08.fnt"), "missing or holds no glyph: the language dialog and the GUI draw no text");
    return;
  }
  std::u16string text;
  // All dialog texts and language names are joined into one string, so a character missing from
  // several of them is named once.
  for (const char16_t* t : kLanguageDialogTexts) text += t;
  for (const int row : rows) text += Widen(INST_Languages[row].name);
  const std::u16string missing = MissingGlyphs(font.get(), text);
  if (!missing.empty())
    f_.Error(InSetup("tahoma08.fnt"), "has no glyph for " + DescribeUnits(missing) +
                                          " of the language dialog; build the font with these characters");
}

// Runs the archive tool's own verify command inside this process; 0 means success. Both callers
// call it while no ArchiveSession of theirs is open.
bool Verifies(const fs::path& archive) {
  return RunNested(KvTool_ArchiveCommands, {"archive", "verify", archive.string()}, true) == 0;
}

void Checker::CheckDisks() {
  // The disks present, by number.
  std::map<int, fs::path> present;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_, ec)) {
    const std::string name = AsciiLower(entry.path().filename().string());
    // Accepts exactly four letters, two digits and the extension, in any letter case: "DISK07.CBF"
    // is lowered, has 10 characters and gives 0 * 10 + 7 = 7.
    if (name.size() == 10 && name.compare(0, 4, "disk") == 0 && name.compare(6, 4, ".cbf") == 0 &&
        std::isdigit(uint8_t(name[4])) && std::isdigit(uint8_t(name[5])))
      present[(name[4] - '0') * 10 + (name[5] - '0')] = entry.path();
  }
  std::optional<int32_t> count;
  std::string countWhere;
  // Each language can carry its own slot 309. The first one sets the count used below and the
  // others are compared with it, so a disagreement is reported against that first place.
  for (const LanguageFacts& l : languages_) {
    const int32_t n = l.diskCount.value_or(1);
    if (count && *count != n) f_.Warning(l.where.at(309), "slot 309 says " + std::to_string(n) + " disks here but " +
                                                              std::to_string(*count) + " in " + countWhere);
    if (!count) {
      count = n;
      countWhere = l.where.at(309);
    }
  }
  // One disk is expected when no language could be read.
  const int disks = count.value_or(1);
  const int highest = present.empty() ? 0 : present.rbegin()->first;
  // Runs to the larger of the two numbers so that gaps and extra disks both show. With slot 309 at
  // 2 and only disk01 and disk03 present, disk02 is reported missing and disk03 as never asked
  // for.
  for (int n = 1; n <= std::max(disks, highest); ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "disk%02d", n);
    const std::string archive = std::string(name) + ".cbf";
    const auto it = present.find(n);
    if (it == present.end()) {
      if (n <= disks)
        f_.Error(archive, "missing: slot 309 asks for " + std::to_string(disks) + " disks (" + countWhere + ")");
      continue;
    }
    // An extra disk is reported but still goes through the checks below, and its files and bytes
    // count in the final comparison.
    if (n > disks)
      f_.Error(archive, "is there, but slot 309 (" + countWhere + ") says " + std::to_string(disks) +
                            " disks: the program never asks for it; set disk_count to " + std::to_string(highest) +
                            " (dist build counts the disks)");
    // Declared outside the block because it is needed after the session has ended: only a disk
    // whose list was accepted is verified.
    bool accepted = false;
    {
      ArchiveSession session;
      if (!session.Mount("dist check", it->second.string())) {
        f_.Error(archive, "cannot be read as an archive: it is damaged; pack it again");
        continue;
      }
      INST_FileList* list = nullptr;
      uint64_t total = 0;
      INST_Refusal refusal;
      accepted = INST_BuildDiskFileList(name, &list, &total, &refusal) == 1;
      const std::string refused = std::string("\"") + refusal.name + "\"";
      switch (refusal.failure) {
        case INST_COPY_FAIL_NONE: break;
        case INST_COPY_FAIL_TOO_LARGE:
          f_.Error(archive, "holds " + refused + ", larger than the 4,294,967,295 bytes the program installs; "
                                                 "split or shrink the file");
          break;
        case INST_COPY_FAIL_NAME:
          f_.Error(archive, "holds " + refused + ", a name the program refuses (one that leaves the installation "
                                                 "folder, or that Windows cannot make: : * ? \" < > |, a final dot or "
                                                 "blank, a device name); the whole disk is refused: rename the file");
          break;
        case INST_COPY_FAIL_LONG_NAME:
          f_.Error(archive, "holds " + refused + ", a name too long to be installed; shorten it");
          break;
        default:
          f_.Error(archive, "cannot be listed as the program lists a disk: it is damaged; pack it again");
          break;
      }
      uint32_t files = 0;
      if (list) W_ListCount(list, &files);
      for (uint32_t i = 0; list && i < files; ++i) {
        uintptr_t key = 0, data = 0;
        // Each item fetched must be released under its key once its name has been copied; an item
        // that cannot be fetched has nothing to release.
        if (W_ListGet(list, int32_t(i), &key, &data) != W_OK) continue;
        installed_.insert(reinterpret_cast<INST_FileItem*>(data)->destName);
        W_ListRelease(list, key);
      }
      if (list) W_ListDestroy(list, 1, 0);
      // Names beside the disk's folder are passed over by the installation.
      std::vector<std::string> outside;
      BF_FindData find{};
      // The trailing backslash makes this a test for the folder itself: "disk01\a.dat" is inside,
      // while "disk01.txt" and "readme.txt" are outside. Both sides are in upper case because the
      // names may differ in letter case.
      const std::string prefix = AsciiUpper(std::string(name) + "\\");
      for (const char* found = BF_FindFirst("*.*", 1, &find); found; found = BF_FindNext(&find))
        if (AsciiUpper(found).rfind(prefix, 0) != 0) outside.push_back(found);
      BF_FindClose(&find);
      if (accepted && files > 0 && !outside.empty())
        f_.Warning(archive, "holds " + std::to_string(outside.size()) + " file(s) outside its folder " + name +
                                "\\ (such as \"" + outside.front() + "\"), which the installation passes over");
      if (accepted && files == 0) {
        // The disk already has its error, so the verification below is not run for it.
        accepted = false;
        f_.Error(archive, std::string("holds no files below its folder ") + name +
                              "\\: the installation would copy nothing from it; pack the folder that holds " + name +
                              " (dist build does)");
      }
      diskBytes_ += total;
    }
    if (accepted && !Verifies(it->second)) f_.Error(archive, "does not verify (the damaged files are named above); pack it again");
  }
}

// The widgets' icon pictures, which no slot names: the program loads them by their fixed names
// and draws a missing one with the picture loaded before it.
void Checker::CheckIcons() {
  for (const INST_IconPicture& icon : INST_ICON_PICTURES) {
    // Set up anew for each picture, so nothing of the previous one is left when a load fails.
    GUIB_ImageData image{};
    if (!BF_FileExists(icon.file)) {
      f_.Error(InSetup(icon.file), "missing: the program draws the scroll bars, lists and folder tree with it; add it");
    } else if (!GUIB_LoadImage(icon.file, &image)) {
      f_.Error(InSetup(icon.file), "cannot be read by the program: it reads .bmp (24 or 8 bits, uncompressed, "
                                   "Windows header), .tga and .jpg (RGB or grey); convert it");
    } else {
      std::free(image.pixels);
    }
  }
}

void Checker::Run() {
  const auto setup = FindInFolder(dir_, kSetup);
  if (!setup) {
    f_.Error(dir_.string(), "holds no setup.cbf: not a distribution folder");
    return;
  }
  // A failed verification does not end the check. The archive may still mount, and then its texts
  // and pictures are examined as well.
  if (!Verifies(*setup)) f_.Error(kSetup, "does not verify (the damaged files are named above); pack it again");
  {
    // This block keeps setup.cbf mounted only for the checks that read it. It ends before
    // CheckDisks, which mounts each disk in a session of its own and lists it with "*.*".
    ArchiveSession session;
    if (!session.Mount("dist check", setup->string())) {
      f_.Error(kSetup, "cannot be read as an archive: it is damaged; pack it again");
      return;
    }
    const auto base = ReadMounted(kBaseFile, ML_FILE_MAX_BYTES);
    if (!base) {
      f_.Error(InSetup(kBaseFile), "missing: the program has no texts; add the base texts");
      return;
    }
    CheckEncoding(InSetup(kBaseFile), *base, false);
    ML_Free();
    ML_SetString(ML_SLOT_FALLBACK, "");
    // This parse exists for its findings: they go to the real Findings object here, with lines of
    // Data.txt. CheckLanguage empties the database and parses the same bytes again below each
    // language.
    SlotLines baseLines(InSetup(kBaseFile), &f_);
    ML_iParseBytes(base->data(), base->size(), kBaseLanguage, &baseLines);

    // The languages as the program finds them: the text files of Languages\ whose names are ids
    // of its language table.
    int rows[INST_MAX_CANDIDATES];
    const INST_Candidates candidates = INST_FindLanguageCandidates(rows, INST_MAX_CANDIDATES);
    if (candidates.count == 0)
      f_.Error(InSetup("Languages"), "holds no text file of a language the program knows (ids such as ENG, GER, "
                                     "FRE: see docs/slots.md); the program does not start");
    if (candidates.found > candidates.count)
      f_.Warning(InSetup("Languages"), std::to_string(candidates.found - candidates.count) +
                                           " text file(s) named by no language id of the program are passed over");
    // Two candidates can lead to the same row of the language table. Keeping each row once, in the
    // order found, avoids checking a language twice and adding its facts twice.
    std::vector<int> languages;
    for (int i = 0; i < candidates.count; ++i)
      if (std::find(languages.begin(), languages.end(), rows[i]) == languages.end()) languages.push_back(rows[i]);
    for (const int row : languages) CheckLanguage(row, *base);
    CheckDialogFont(languages);
    CheckIcons();
    ML_Free();
  }
  CheckDisks();

  // What the texts say about the disks.
  const auto setupSize = fs::file_size(*setup);
  // Rounds up to whole megabytes: 10,485,760 bytes give 10, and one byte more gives 11. Rounding
  // down would let slot 308 ask for less than is needed.
  const uint64_t needMb = (diskBytes_ + setupSize + kMegabyte - 1) / kMegabyte;
  // Keyed by the place of the setting. When several languages take slot 308 from the same line of
  // Data.txt, that line gets one finding and not one for each language.
  std::set<std::string> reported;
  for (const LanguageFacts& l : languages_) {
    const std::string& at = l.where.at(308);
    // A missing value and an explicit 0 are handled alike, as a warning; a value that is given but
    // too small is an error.
    if (!l.space || *l.space == 0) {
      if (reported.insert(at).second)
        f_.Warning(at, "slot 308 required_space_mb is not set: the program checks no free space; the disks and "
                       "setup.cbf need " + std::to_string(needMb) + " MB");
    } else if (uint64_t(*l.space) < needMb && reported.insert(at).second) {
      f_.Error(at, "slot 308 required_space_mb asks for " + std::to_string(*l.space) + " MB, but the disks and "
                   "setup.cbf need " + std::to_string(needMb) + " MB; set it to at least " + std::to_string(needMb) +
                   " (dist build computes it)");
    }
    for (const auto& [slot, name] : l.installed) {
      if (!installed_.count(AsciiLower(name)) && reported.insert(l.where.at(slot) + name).second)
        f_.Error(l.where.at(slot), "slot " + std::to_string(slot) + " " + ML_SlotName(slot) + " names \"" + name +
                                       "\", which no disk installs; add it to the game or correct the name");
    }
  }
}

}  // namespace

// `findings` must not be null: the constructor turns it into a reference at once. The result of
// the check is what has been added to it, and nothing is returned.
void CheckDistribution(const fs::path& dir, Findings* findings) {
  Checker checker(dir, findings);
  checker.Run();
}

}  // namespace kvtool
