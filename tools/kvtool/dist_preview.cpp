// kvtool dist preview: every page of the installer and the uninstaller, in every language of a
// distribution, as the setup program shows them. The pages are composed by the program's own
// page code (the page tour) in a host without output, on a machine folder of the tool's own; the
// pictures go to OUT/<LANG>/pNN-<name>.png and OUT/index.html shows them side by side, with the
// slots whose texts each picture shows.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "guib/graphics/guib_png.h"
#include "guib/widgets/guib_window.h"
#include "platform/message_log.h"
#include "textdb/ml_text.h"
#include "tools/kvtool/commands.h"
#include "tools/kvtool/progress.h"
#include "tools/kvtool/tool_io.h"
#include "tools/pages/page_tour.h"

namespace fs = std::filesystem;

namespace {

// What one picture shows: its file and the slots of its texts and picture.
struct Shown {
  std::string file;                  // relative to OUT
  std::vector<std::string> texts;    // "text" -> "slots" lines, for the hover
  std::set<unsigned> slots;
};

// Every set slot of the loaded language, for finding which one a shown text comes from.
std::map<unsigned, std::u16string> SlotTexts() {
  std::map<unsigned, std::u16string> texts;
  for (unsigned slot = 0; slot < ML_SLOT_FALLBACK; ++slot)
    if (ML_IsSet(slot))
      if (const W_WChar* text = ML_GetStringW(slot); text && text[0]) texts[slot] = text;
  return texts;
}

// Whether `shown` is the slot's text, or the slot's text with its conversions (%d, %s) filled.
bool ComesFrom(const std::u16string& shown, const std::u16string& slot) {
  if (shown == slot) return true;
  std::vector<std::u16string> parts{u""};
  for (size_t i = 0; i < slot.size(); ++i) {
    if (slot[i] == u'%' && i + 1 < slot.size() && slot[i + 1] != u'%') {
      size_t end = i + 1;
      while (end < slot.size() && !((slot[end] >= u'a' && slot[end] <= u'z') || (slot[end] >= u'A' && slot[end] <= u'Z'))) ++end;
      i = end;
      parts.emplace_back();
    } else {
      parts.back() += slot[i];
    }
  }
  if (parts.size() < 2) return false;
  size_t literal = 0;
  for (const auto& p : parts) literal += p.size();
  if (literal < 4) return false;
  if (shown.compare(0, parts.front().size(), parts.front()) != 0) return false;
  size_t at = parts.front().size();
  for (size_t k = 1; k + 1 < parts.size(); ++k) {
    at = shown.find(parts[k], at);
    if (at == std::u16string::npos) return false;
    at += parts[k].size();
  }
  const std::u16string& last = parts.back();
  return shown.size() >= at + last.size() && shown.compare(shown.size() - last.size(), last.size(), last) == 0;
}

std::string Html(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "&#10;"; break;
      default: out += c;
    }
  }
  return out;
}

// The texts the host shows (its visible widgets), each with the slots it comes from.
void ReadTexts(const c_GUIB_Window* widget, const std::map<unsigned, std::u16string>& slots, Shown* shown) {
  if (!(widget->GetFlags() & GUIB_WF_VISIBLE)) return;
  if (const W_WChar* text = widget->GetText(); text && text[0]) {
    const std::u16string whole = text;
    // A text may be one slot, or several slots a line each (a reason and its file, a message
    // and its figure).
    std::vector<std::u16string> pieces{whole};
    for (size_t start = 0, end; whole.find(u'\n') != std::u16string::npos && start <= whole.size(); start = end + 1) {
      end = whole.find(u'\n', start);
      if (end == std::u16string::npos) end = whole.size();
      pieces.push_back(whole.substr(start, end - start));
    }
    std::set<unsigned> found;
    for (const std::u16string& piece : pieces)
      for (const auto& [slot, slotText] : slots)
        if (!piece.empty() && ComesFrom(piece, slotText)) found.insert(slot);
    std::string line = "\"" + W_iUtf8(text) + "\": ";
    if (found.empty()) line += "no slot (the program's own words, or made from slots)";
    for (const unsigned slot : found) {
      line += (line.back() == ' ' ? "" : ", ") + std::to_string(slot);
      shown->slots.insert(slot);
    }
    // A text drawn twice (a box's message and its shadow) is listed once.
    if (std::find(shown->texts.begin(), shown->texts.end(), line) == shown->texts.end()) shown->texts.push_back(line);
  }
  for (const W_ListNode* n = widget->GetChildren() ? widget->GetChildren()->head : nullptr; n; n = n->next)
    ReadTexts(reinterpret_cast<const c_GUIB_Window*>(n->key), slots, shown);
}

std::string SlotList(const std::set<unsigned>& slots) {
  std::string list;
  for (const unsigned slot : slots) list += (list.empty() ? "" : ", ") + std::to_string(slot);
  return list.empty() ? "none" : list;
}

bool WriteIndex(const fs::path& out, const std::vector<std::string>& languages, const std::vector<std::string>& names,
                const std::map<std::string, std::map<std::string, Shown>>& shots) {
  std::ofstream html(out / "index.html", std::ios::trunc);
  html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Pages of the distribution</title>\n"
          "<style>body{font-family:sans-serif;background:#222;color:#ddd}table{border-collapse:collapse}"
          "td,th{padding:6px;vertical-align:top;border-top:1px solid #444}figure{margin:0}"
          "figcaption{font-size:12px;max-width:640px}</style></head><body>\n"
          "<h1>Every page in every language</h1>\n<p>Hover over a picture for each text it shows and the slots it "
          "comes from.</p>\n<table>\n<tr><th>page</th>";
  for (const std::string& language : languages) html << "<th>" << Html(language) << "</th>";
  html << "</tr>\n";
  for (const std::string& name : names) {
    html << "<tr><th>" << Html(name) << "</th>";
    for (const std::string& language : languages) {
      html << "<td>";
      const auto& pictures = shots.at(language);
      if (const auto it = pictures.find(name); it != pictures.end()) {
        std::string hover;
        for (const std::string& line : it->second.texts) hover += line + "\n";
        html << "<figure><img src=\"" << Html(it->second.file) << "\" title=\"" << Html(hover) << "\" alt=\""
             << Html(name) << "\"><figcaption>slots " << SlotList(it->second.slots) << "</figcaption></figure>";
      }
      html << "</td>";
    }
    html << "</tr>\n";
  }
  html << "</table>\n</body></html>\n";
  html.close();
  return bool(html);
}

// A folder of the tool's own for the machine the walks run on, gone again at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "kvtool-preview-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_Path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!m_Path.empty()) fs::remove_all(m_Path, ec);
  }
  const fs::path& Path() const { return m_Path; }

 private:
  fs::path m_Path;
};

int Preview(const kvtool::Args& args) {
  const fs::path dir = args.Operand(0), out = args.Operand(1);
  std::error_code ec;
  if (!fs::is_regular_file(dir / "setup.cbf", ec))
    return args.Fail(kvtool::Join("'", dir.string(), "' holds no setup.cbf; give the distribution folder (setup.cbf "
                                  "and the disk archives beside it)"));
  const fs::path medium = fs::absolute(dir, ec);
  ScratchFolder scratch;
  if (scratch.Path().empty() || !fs::create_directories(scratch.Path() / "no-disks", ec))
    return args.Fail("cannot make a temporary folder for the walks' machine");
  setenv("KV_MACHINE", (scratch.Path() / "machine").c_str(), 1);

  PAGES_Tour tour;
  std::string error;
  if (!tour.Open(medium.string(), (scratch.Path() / "no-disks").string(), &error)) return args.Fail(error);
  std::vector<std::string> languages = tour.Languages();
  if (args.Has("--lang")) {
    const std::string wanted = args.Value("--lang");
    if (std::find(languages.begin(), languages.end(), wanted) == languages.end())
      return args.Fail(kvtool::Join("the distribution has no language '", wanted, "' (it has ",
                                    languages.empty() ? std::string("none") : languages.front(),
                                    languages.size() > 1 ? " and others" : "", ")"));
    languages = {wanted};
  }
  if (languages.empty())
    return args.Fail("setup.cbf holds no language the program knows (Languages\\<ID>.txt with ENG, GER, FRE, ...)");

  std::vector<std::string> names;  // in the order of the walk, each once
  std::map<std::string, std::map<std::string, Shown>> shots;
  size_t pictures = 0;
  kvtool::Progress progress(args.Who(), 0, 0);
  for (const std::string& language : languages) {
    if (!tour.SetLanguage(language, &error)) return args.Fail(kvtool::Join(language, ": ", error));
    fs::create_directories(out / language, ec);
    const std::map<unsigned, std::u16string> slots = SlotTexts();
    bool written = true;
    const PAGES_ShotSink sink = [&](const PAGES_Shot& shot) {
      Shown shown;
      shown.file = language + "/" + shot.name + ".png";
      ReadTexts(shot.host, slots, &shown);
      if (shot.pictureSlot) shown.slots.insert(shot.pictureSlot);
      if (shot.page >= 0) shown.slots.insert(200);  // the window's background picture
      written = written && GUIB_WriteBitmapPng((out / shown.file).c_str(), shot.surface, 0);
      if (std::find(names.begin(), names.end(), shot.name) == names.end()) names.push_back(shot.name);
      shots[language][shot.name] = std::move(shown);
      ++pictures;
      progress.Add(1, 0);
    };
    if (!tour.ShowLanguageDialog(sink, &error) || !tour.WalkInstaller(sink, &error) ||
        !tour.WalkUninstaller(sink, &error))
      return args.Fail(kvtool::Join(language, ": ", error));
    tour.EndWalk();
    if (!written) return args.Fail(kvtool::Join("cannot write the pictures into '", (out / language).string(), "'"));
  }
  progress.Done();
  tour.Close();
  if (!WriteIndex(out, languages, names, shots))
    return args.Fail(kvtool::Join("cannot write '", (out / "index.html").string(), "'"));
  std::printf("%s: %zu pictures of %zu pages in %zu language%s; %s\n", out.string().c_str(), pictures, names.size(),
              languages.size(), languages.size() == 1 ? "" : "s", (out / "index.html").string().c_str());
  return 0;
}

const kvtool::Option kPreviewOptions[] = {
    {"--lang", "ID", "Previews only this language of the distribution (ENG, GER, FRE, ...); without it every "
                     "language whose Languages\\<ID>.txt setup.cbf holds."},
};

const kvtool::Command kCommands[] = {
    {"dist", "preview", "DIR OUT",
     "Pictures every page of the installer and the uninstaller of the distribution in DIR (setup.cbf with its disks "
     "beside it) in every language, with the language dialog, the disk prompt and the message boxes, as the setup "
     "program draws them: OUT/<LANG>/pNN-<name>.png, and OUT/index.html with them side by side.",
     kPreviewOptions, 2, 2, Preview,
     "The pages are composed by the setup program's own code without a window; the copy runs on a machine folder of "
     "the tool's own and is stopped, so nothing is installed and DIR is only read."},
};

}  // namespace

std::span<const kvtool::Command> KvTool_DistPreviewCommands() { return kCommands; }
