/*
 * Holds a registry in memory as a tree of keys and converts it to and from REGEDIT4 text. RegParse
 * empties the hive, joins continued lines, then sends section lines through RegNormalizePath and
 * value lines through ParseValueLine into the tree; RegFormat walks the tree and writes it through
 * WriteKey and WriteValueData. The readers have to accept what the writers emit, with type and
 * bytes unchanged. Names match without regard to ASCII case but keep the spelling they were
 * created with. Path lookups only split on backslashes, so callers normalize a path first. Nothing
 * here locks; that is left to the caller.
 */
#include "platform/posix/registry_file.h"

#include <algorithm>
#include <cstddef>

namespace kv_posix {

namespace {

constexpr const char* kRoot = "HKEY_LOCAL_MACHINE";
constexpr const char* kHeader = "REGEDIT4";

// Folds ASCII letters only, whatever the locale; bytes from 0x80 up pass unchanged. UpperCopy,
// SameText and RegNameLess all rely on it, so that they agree on which names are equal.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string UpperCopy(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Upper(c);
  return upper;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Calls visit(component) for each backslash-separated part of a normalized path; stops early
// when visit returns false. Returns whether every part was visited.
template <typename Visit>
bool ForEachComponent(std::string_view path, Visit visit) {
  size_t start = 0;
  for (;;) {
    // The last part has no backslash after it, so npos is cut to the path's size. An empty path
    // therefore still gives one empty part, and "A\" gives "A" and then an empty one.
    const size_t end = std::min(path.find('\\', start), path.size());
    if (!visit(path.substr(start, end - start))) return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text with the escapes \\ and \" at text[*at]; moves *at past the closing quote.
bool ReadQuoted(std::string_view text, size_t* at, std::string* out) {
  // Works on a copy of the position: on failure *at stays where it was, though *out may hold part
  // of the text. For "a\"b"= the closing quote is at index 5, so *at becomes 6, the place of the
  // equals sign.
  size_t i = *at;
  if (i >= text.size() || text[i] != '"') return false;
  out->clear();
  for (++i; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      *at = i + 1;
      return true;
    }
    // Control characters (a NUL among them) have no place in the text form.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c == '\\') {
      // A backslash before any other character, or at the very end, makes the whole text invalid
      // rather than being kept as it is.
      if (++i >= text.size() || (text[i] != '\\' && text[i] != '"')) return false;
      *out += text[i];
    } else {
      *out += c;
    }
  }
  return false;
}

// The inverse of ReadQuoted. It does not look for control characters, which ReadQuoted would
// refuse; PlainString rules them out for data before this is called.
void WriteQuoted(const std::string& text, std::string* out) {
  *out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') *out += '\\';
    *out += c;
  }
  *out += '"';
}

// "hex:" or "hex(N):" data: byte pairs separated by commas (blanks allowed around them).
bool ReadHexList(std::string_view text, size_t at, std::string* out) {
  out->clear();
  // Alternates between waiting for a byte and waiting for a comma, so "01,02" passes while "0102"
  // and ",01" fail.
  bool expectByte = true;
  bool any = false;
  for (size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') continue;
    if (expectByte) {
      // A single digit at the end is half a byte.
      if (i + 1 >= text.size()) return false;
      const int high = HexDigit(c), low = HexDigit(text[i + 1]);
      if (high < 0 || low < 0) return false;
      *out += static_cast<char>(high << 4 | low);
      ++i;
      expectByte = false;
      any = true;
    } else {
      if (c != ',') return false;
      expectByte = true;
    }
  }
  // An empty list is valid and means empty data; a list that ends in a comma, such as "01,", is
  // not.
  return !any || !expectByte;
}

// A text that can be written between quotes: one terminator at the end, nothing below a blank.
bool PlainString(const RegValue& value) {
  if (value.type != REG_TYPE_SZ || value.data.empty() || value.data.back() != '\0') return false;
  // Stops short of the final terminator. A NUL or line break inside the text makes the value go
  // out as hex, since ReadQuoted would refuse it between quotes.
  for (size_t i = 0; i + 1 < value.data.size(); ++i)
    if (static_cast<unsigned char>(value.data[i]) < 0x20) return false;
  return true;
}

// Needs a line that is not empty, which RegParse ensures before the call. On failure *value may be
// partly filled and is to be dropped.
bool ParseValueLine(std::string_view line, RegValue* value) {
  size_t at = 0;
  // The unnamed value is written as @ and held under an empty name; an empty quoted name is
  // refused, so it has just one spelling.
  if (line[0] == '@') {
    value->name.clear();
    at = 1;
  } else if (!ReadQuoted(line, &at, &value->name) || value->name.empty() ||
             value->name.size() > REG_MAX_VALUE_NAME) {
    return false;
  }
  if (at >= line.size() || line[at] != '=') return false;
  ++at;
  const std::string_view data = line.substr(at);
  if (!data.empty() && data[0] == '"') {
    size_t end = 0;
    std::string text;
    // The closing quote must end the line; even a blank after it is an error.
    if (!ReadQuoted(data, &end, &text) || end != data.size()) return false;
    value->type = REG_TYPE_SZ;
    // The terminator belongs to the stored data, as it does for strings set through
    // W_RegSetString.
    value->data = text + '\0';
    return true;
  }
  if (data.compare(0, 6, "dword:") == 0) {
    // Six characters of prefix and exactly eight hex digits.
    if (data.size() != 14) return false;
    uint32_t number = 0;
    for (size_t i = 6; i < 14; ++i) {
      const int d = HexDigit(data[i]);
      if (d < 0) return false;
      number = number << 4 | static_cast<uint32_t>(d);
    }
    value->type = REG_TYPE_DWORD;
    value->data.clear();
    // Lowest byte first, the layout W_RegSetDword also stores: "dword:00000102" becomes the bytes
    // 02 01 00 00.
    for (int i = 0; i < 4; ++i) value->data += static_cast<char>(number >> (8 * i) & 0xFF);
    return true;
  }
  if (data.compare(0, 4, "hex:") == 0) {
    value->type = REG_TYPE_BINARY;
    return ReadHexList(data, 4, &value->data);
  }
  if (data.compare(0, 4, "hex(") == 0) {
    const size_t close = data.find("):", 4);
    // The type digits run from index 4 up to close, so close must lie between 5 and 12: one to
    // eight digits, which fit 32 bits. In "hex(7):" close is 5 and the type is 7.
    if (close == std::string::npos || close == 4 || close > 12) return false;
    uint32_t type = 0;
    for (size_t i = 4; i < close; ++i) {
      const int d = HexDigit(data[i]);
      if (d < 0) return false;
      type = type << 4 | static_cast<uint32_t>(d);
    }
    value->type = type;
    return ReadHexList(data, close + 2, &value->data);
  }
  return false;
}

// The text of one value line after its name and "=".
void WriteValueData(const RegValue& value, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  // The readable forms are used only when they give back the same bytes. A string with control
  // characters, or a dword that is not four bytes long, falls through to hex with its type number.
  if (PlainString(value)) {
    WriteQuoted(value.data.substr(0, value.data.size() - 1), out);
    return;
  }
  if (value.type == REG_TYPE_DWORD && value.data.size() == 4) {
    uint32_t number = 0;
    // Goes from the last byte to the first to undo the low-byte-first order: 02 01 00 00 gives
    // 0x102, written as 00000102.
    for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(value.data[i]);
    *out += "dword:";
    for (int shift = 28; shift >= 0; shift -= 4) *out += kHex[number >> shift & 0xF];
    return;
  }
  if (value.type == REG_TYPE_BINARY) {
    *out += "hex:";
  } else {
    *out += "hex(";
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
      const uint32_t d = value.type >> shift & 0xF;
      // Leading zeros are left out, but the last digit is written in any case, so type 0 gives
      // "hex(0):" and not empty brackets, which the parser refuses.
      if (d || started || shift == 0) {
        *out += kHex[d];
        started = true;
      }
    }
    *out += "):";
  }
  for (size_t i = 0; i < value.data.size(); ++i) {
    if (i) *out += ',';
    const auto byte = static_cast<unsigned char>(value.data[i]);
    *out += kHex[byte >> 4];
    *out += kHex[byte & 0xF];
  }
}

void WriteKey(const RegKey& key, const std::string& path, std::string* out) {
  *out += std::string("[") + kRoot + "\\" + path + "]\r\n";
  for (const RegValue& value : key.Values()) {
    if (value.name.empty())
      *out += '@';
    else
      WriteQuoted(value.name, out);
    *out += '=';
    WriteValueData(value, out);
    *out += "\r\n";
  }
  *out += "\r\n";
}

}  // namespace

// Orders the children of a key. Bytes compare as unsigned, so those from 0x80 up sort after ASCII,
// and a name sorts before longer ones that begin with it. "ab" and "AB" are equivalent, hence one
// key.
bool RegNameLess::operator()(std::string_view a, std::string_view b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(Upper(a[i]));
    const auto y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool RegKey::ChildLess::operator()(const std::unique_ptr<RegKey>& a,
                                   const std::unique_ptr<RegKey>& b) const {
  return RegNameLess()(a->name_, b->name_);
}
// This overload and the next let children_ be searched by a name alone, without building a key for
// the lookup.
bool RegKey::ChildLess::operator()(const std::unique_ptr<RegKey>& a, std::string_view b) const {
  return RegNameLess()(a->name_, b);
}
bool RegKey::ChildLess::operator()(std::string_view a, const std::unique_ptr<RegKey>& b) const {
  return RegNameLess()(a, b->name_);
}

// Climbs to the root, which has no parent and adds no name, then joins the names in reverse. The
// result has the spelling the keys were created with, not that of the path used to find them.
std::string RegKey::Path() const {
  std::vector<const RegKey*> chain;
  for (const RegKey* key = this; key->parent_; key = key->parent_) chain.push_back(key);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '\\';
    path += (*it)->name_;
  }
  return path;
}

// valueIndex_ maps the upper-case name to a position in values_. The pointer leads into values_,
// so it must not be kept across a removal.
RegValue* RegKey::FindValue(std::string_view name) {
  const auto it = valueIndex_.find(UpperCopy(name));
  return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

RegValue& RegKey::SetValue(RegValue value) {
  // The size before the append is the position the new value will get. When the name is already
  // there, emplace changes nothing and returns the existing entry.
  const auto [it, added] = valueIndex_.emplace(UpperCopy(value.name), values_.size());
  if (added) return values_.emplace_back(std::move(value));
  RegValue& old = values_[it->second];
  // Only type and data are replaced; the value keeps its place and the spelling of its name.
  old.type = value.type;
  old.data = std::move(value.data);
  return old;
}

bool RegKey::RemoveValue(std::string_view name) {
  const auto it = valueIndex_.find(UpperCopy(name));
  if (it == valueIndex_.end()) return false;
  // Taken before the entry is erased, as the iterator is invalid afterwards.
  const size_t place = it->second;
  valueIndex_.erase(it);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(place));
  // Values behind the removed one have moved down by one, and the index has to follow: after
  // removing position 1 of three, the entry for position 2 becomes 1.
  for (auto& entry : valueIndex_)
    if (entry.second > place) --entry.second;
  return true;
}

RegKey* RegKey::FindChild(std::string_view name) const {
  const auto it = children_.find(name);
  return it == children_.end() ? nullptr : it->get();
}

// Returns the existing child when one matches, with its old spelling. It leaves listed alone; the
// callers decide on that.
RegKey& RegKey::MakeChild(std::string_view name) {
  auto it = children_.find(name);
  if (it == children_.end())
    it = children_.insert(std::make_unique<RegKey>(std::string(name), this)).first;
  return **it;
}

bool RegKey::RemoveChild(std::string_view name) {
  const auto it = children_.find(name);
  if (it == children_.end()) return false;
  // Destroys the child with everything below it. The name may belong to that very key, so it must
  // not be read after this.
  children_.erase(it);
  return true;
}

RegKey* RegHive::FindKey(const std::string& path) {
  RegKey* key = &root_;
  // The walk ends at the first missing part, leaving key null, so no child is looked up through a
  // null key.
  const bool found = ForEachComponent(path, [&](std::string_view name) {
    key = key->FindChild(name);
    return key != nullptr;
  });
  return found ? key : nullptr;
}

RegKey& RegHive::MakeKey(const std::string& path) {
  RegKey* key = &root_;
  ForEachComponent(path, [&](std::string_view name) {
    key = &key->MakeChild(name);
    // Every key on the path is listed, new or not, and so gets a section of its own in the file.
    // RegParse lists just the last one.
    key->listed = true;
    return true;
  });
  return *key;
}

bool RegHive::HasSubkeys(const std::string& path) {
  const RegKey* key = FindKey(path);
  return key && key->HasSubkeys();
}

bool RegHive::RemoveTree(const std::string& path) {
  RegKey* key = FindKey(path);
  // ForEachComponent visits at least one part, so a key found here is below the root and has a
  // parent.
  return key && key->Parent()->RemoveChild(key->Name());
}

size_t RegHive::KeyCount() const {
  size_t count = 0;
  // Uses a list of its own instead of recursion. The root is not counted: a hive with just A\B
  // gives 2.
  std::vector<const RegKey*> pending{&root_};
  while (!pending.empty()) {
    const RegKey* key = pending.back();
    pending.pop_back();
    count += key->Subkeys().size();
    for (const auto& child : key->Subkeys()) pending.push_back(child.get());
  }
  return count;
}

void RegHive::Clear() {
  while (root_.HasSubkeys()) root_.RemoveChild((*root_.Subkeys().begin())->Name());
}

bool RegSamePath(const std::string& a, const std::string& b) { return SameText(a, b); }

bool RegPrintableName(std::string_view name) {
  for (unsigned char c : name)
    if (c < 0x20) return false;
  return true;
}

bool RegNormalizePath(const std::string& path, std::string* normalized) {
  std::string_view p = path;
  // Drops one trailing backslash only. "A\" becomes "A", while a doubled one leaves an empty part
  // and is refused, as is a leading one.
  if (!p.empty() && p.back() == '\\') p.remove_suffix(1);
  if (p.empty() || p.size() > REG_MAX_KEY_PATH) return false;
  size_t depth = 0;
  const bool valid = ForEachComponent(p, [&](std::string_view name) {
    return !name.empty() && name.size() <= REG_MAX_KEY_NAME && ++depth <= REG_MAX_KEY_DEPTH;
  });
  // Nothing is written to *normalized until all checks have passed.
  if (!valid || !RegPrintableName(p)) return false;
  // The caller may pass the same string as path and result.
  if (normalized == &path)
    normalized->resize(p.size());
  else
    normalized->assign(p);
  return true;
}

// Stops at the first bad line but leaves in the hive what was read before it; RegTransact goes on
// with that part of a damaged file. badLine may be null.
W_Result RegParse(const std::string& text, RegHive* hive, size_t* badLine) {
  hive->Clear();
  const std::string keyPrefix = std::string("[") + kRoot + "\\";
  size_t lineNumber = 0;
  size_t pos = 0;
  RegKey* current = nullptr;  // the key the value lines belong to
  // Lines are looked at in place; only a value that goes on over several lines is joined, in
  // one buffer used again for each, so the parse allocates little besides what it keeps.
  std::string joined;
  std::string path;
  auto fail = [&]() {
    // Counts lines of the file, so for a value over several lines this is the last one read.
    if (badLine) *badLine = lineNumber;
    return W_ERR_GENERAL;
  };
  while (pos < text.size()) {
    // One logical line: a hex list may go on after a final ",\" on the next line.
    std::string_view line;
    joined.clear();
    for (bool first = true;; first = false) {
      ++lineNumber;
      const size_t end = text.find('\n', pos);
      // A last line without its line end is what a cut-off file looks like: refused.
      if (end == std::string::npos) return fail();
      std::string_view part(text.data() + pos, end - pos);
      pos = end + 1;
      if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
      // The indent of a continued line is removed; a line of blanks alone has no first character
      // to find, and min then removes all of it.
      if (!first) part.remove_prefix(std::min(part.size(), part.find_first_not_of(" \t")));
      const bool more = part.size() >= 2 && part.substr(part.size() - 2) == ",\\";
      if (first && !more) {
        line = part;
        break;
      }
      // Only the backslash goes; the comma stays to separate the bytes. "hex:01,\" followed by "
      // 02" is joined to "hex:01,02".
      if (more) part.remove_suffix(1);
      joined += part;
      if (!more) {
        line = joined;
        break;
      }
    }
    if (lineNumber == 1) {
      if (line != kHeader) return fail();
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Demands at least one character of path after the root name, so a section for the root
      // itself is refused.
      if (line.back() != ']' || line.size() <= keyPrefix.size() + 1 ||
          !SameText(line.substr(0, keyPrefix.size()), keyPrefix))
        return fail();
      path.assign(line.substr(keyPrefix.size(), line.size() - keyPrefix.size() - 1));
      if (!RegNormalizePath(path, &path)) return fail();
      // The parents a line implies stay unlisted: a file of deep keys is written back no larger
      // than it was read.
      current = &hive->Root();
      ForEachComponent(path, [&](std::string_view name) {
        current = &current->MakeChild(name);
        return true;
      });
      current->listed = true;
      continue;
    }
    // A value line before the first section has no key to belong to.
    if (!current) return fail();
    RegValue value;
    if (!ParseValueLine(line, &value)) return fail();
    // When a name occurs twice in a section, or the section itself is repeated, the later data
    // wins.
    current->SetValue(std::move(value));
  }
  return W_OK;  // an empty file is an empty registry
}

std::string RegFormat(const RegHive& hive) {
  std::string out = std::string(kHeader) + "\r\n\r\n";
  // Depth first, parents before their subkeys; the path grows and shrinks with the walk.
  struct Frame {
    const RegKey* key;
    RegKey::Children::const_iterator next;
    // The length of the path up to and including this key, to which the path is cut back before
    // the next child is added. After A\B, the frame of A has length 1, so the path shrinks to "A"
    // and grows to "A\C".
    size_t pathLength;
  };
  std::string path;
  std::vector<Frame> stack{{&hive.Root(), hive.Root().Subkeys().begin(), 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.key->Subkeys().end()) {
      stack.pop_back();
      continue;
    }
    // Moves on to the next sibling before the push below, which may move the frames and leave top
    // dangling.
    const RegKey& key = **top.next++;
    path.resize(top.pathLength);
    if (!path.empty()) path += '\\';
    path += key.Name();
    // A key that is neither listed nor holds values is implied by its subkeys' sections. Once it
    // has no subkeys it must be written, or it would vanish from the file.
    if (key.listed || !key.Values().empty() || !key.HasSubkeys()) WriteKey(key, path, &out);
    stack.push_back({&key, key.Subkeys().begin(), path.size()});
  }
  return out;
}

}  // namespace kv_posix
