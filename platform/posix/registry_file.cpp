#include "platform/posix/registry_file.h"

#include <algorithm>

namespace kv_posix {

namespace {

constexpr const char* kRoot = "HKEY_LOCAL_MACHINE";
constexpr const char* kHeader = "REGEDIT4";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Key order of the file: component by component, without regard to case, parents first.
bool PathBefore(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = a[i] == '\\' ? '\0' : Upper(a[i]);
    const char y = b[i] == '\\' ? '\0' : Upper(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text with the escapes \\ and \" at text[*at]; moves *at past the closing quote.
bool ReadQuoted(const std::string& text, size_t* at, std::string* out) {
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
      if (++i >= text.size() || (text[i] != '\\' && text[i] != '"')) return false;
      *out += text[i];
    } else {
      *out += c;
    }
  }
  return false;
}

void WriteQuoted(const std::string& text, std::string* out) {
  *out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') *out += '\\';
    *out += c;
  }
  *out += '"';
}

// "hex:" or "hex(N):" data: byte pairs separated by commas (blanks allowed around them).
bool ReadHexList(const std::string& text, size_t at, std::string* out) {
  out->clear();
  bool expectByte = true;
  bool any = false;
  for (size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') continue;
    if (expectByte) {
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
  return !any || !expectByte;
}

// A text that can be written between quotes: one terminator at the end, nothing below a blank.
bool PlainString(const RegValue& value) {
  if (value.type != REG_TYPE_SZ || value.data.empty() || value.data.back() != '\0') return false;
  for (size_t i = 0; i + 1 < value.data.size(); ++i)
    if (static_cast<unsigned char>(value.data[i]) < 0x20) return false;
  return true;
}

bool ParseValueLine(const std::string& line, RegValue* value) {
  size_t at = 0;
  if (line[0] == '@') {
    value->name.clear();
    at = 1;
  } else if (!ReadQuoted(line, &at, &value->name) || value->name.empty() ||
             value->name.size() > REG_MAX_VALUE_NAME) {
    return false;
  }
  if (at >= line.size() || line[at] != '=') return false;
  ++at;
  const std::string data = line.substr(at);
  if (!data.empty() && data[0] == '"') {
    size_t end = 0;
    std::string text;
    if (!ReadQuoted(data, &end, &text) || end != data.size()) return false;
    value->type = REG_TYPE_SZ;
    value->data = text + '\0';
    return true;
  }
  if (data.compare(0, 6, "dword:") == 0) {
    if (data.size() != 14) return false;
    uint32_t number = 0;
    for (size_t i = 6; i < 14; ++i) {
      const int d = HexDigit(data[i]);
      if (d < 0) return false;
      number = number << 4 | static_cast<uint32_t>(d);
    }
    value->type = REG_TYPE_DWORD;
    value->data.clear();
    for (int i = 0; i < 4; ++i) value->data += static_cast<char>(number >> (8 * i) & 0xFF);
    return true;
  }
  if (data.compare(0, 4, "hex:") == 0) {
    value->type = REG_TYPE_BINARY;
    return ReadHexList(data, 4, &value->data);
  }
  if (data.compare(0, 4, "hex(") == 0) {
    const size_t close = data.find("):", 4);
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

}  // namespace

bool RegSamePath(const std::string& a, const std::string& b) { return SameText(a, b); }

bool RegPrintableName(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20) return false;
  return true;
}

bool RegNormalizePath(const std::string& path, std::string* normalized) {
  std::string p = path;
  if (!p.empty() && p.back() == '\\') p.pop_back();
  if (p.empty()) return false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('\\', start);
    if (end == std::string::npos) end = p.size();
    if (end == start || end - start > REG_MAX_KEY_NAME) return false;
    start = end + 1;
  }
  if (!RegPrintableName(p)) return false;
  *normalized = p;
  return true;
}

RegKey* RegHive::FindKey(const std::string& path) {
  for (RegKey& key : keys)
    if (SameText(key.path, path)) return &key;
  return nullptr;
}

RegKey& RegHive::MakeKey(const std::string& path) {
  for (size_t slash = path.find('\\'); slash != std::string::npos;
       slash = path.find('\\', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (!FindKey(parent)) keys.push_back(RegKey{parent, {}});
  }
  if (RegKey* existing = FindKey(path)) return *existing;
  keys.push_back(RegKey{path, {}});
  return keys.back();
}

bool RegHive::HasSubkeys(const std::string& path) const {
  for (const RegKey& key : keys)
    if (key.path.size() > path.size() && key.path[path.size()] == '\\' &&
        SameText(key.path.substr(0, path.size()), path))
      return true;
  return false;
}

bool RegHive::RemoveTree(const std::string& path) {
  const size_t before = keys.size();
  keys.erase(std::remove_if(keys.begin(), keys.end(),
                            [&](const RegKey& key) {
                              return SameText(key.path, path) ||
                                     (key.path.size() > path.size() &&
                                      key.path[path.size()] == '\\' &&
                                      SameText(key.path.substr(0, path.size()), path));
                            }),
             keys.end());
  return keys.size() != before;
}

W_Result RegParse(const std::string& text, RegHive* hive, size_t* badLine) {
  hive->keys.clear();
  size_t lineNumber = 0;
  size_t pos = 0;
  std::string current;  // the key the value lines belong to; empty before the first
  auto fail = [&]() {
    if (badLine) *badLine = lineNumber;
    return W_ERR_GENERAL;
  };
  while (pos < text.size()) {
    // One logical line: a hex list may go on after a final ",\" on the next line.
    std::string line;
    for (;;) {
      ++lineNumber;
      const size_t end = text.find('\n', pos);
      // A last line without its line end is what a cut-off file looks like: refused.
      if (end == std::string::npos) return fail();
      std::string part = text.substr(pos, end - pos);
      pos = end + 1;
      if (!part.empty() && part.back() == '\r') part.pop_back();
      if (!line.empty()) part.erase(0, std::min(part.size(), part.find_first_not_of(" \t")));
      const bool more = part.size() >= 2 && part.compare(part.size() - 2, 2, ",\\") == 0;
      if (!more) {
        line += part;
        break;
      }
      part.pop_back();
      line += part;
    }
    if (lineNumber == 1) {
      if (line != kHeader) return fail();
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const std::string prefix = std::string("[") + kRoot + "\\";
      if (line.back() != ']' || line.size() <= prefix.size() + 1 ||
          !SameText(line.substr(0, prefix.size()), prefix))
        return fail();
      std::string path;
      if (!RegNormalizePath(line.substr(prefix.size(), line.size() - prefix.size() - 1), &path))
        return fail();
      current = hive->MakeKey(path).path;
      continue;
    }
    if (current.empty()) return fail();
    RegValue value;
    if (!ParseValueLine(line, &value)) return fail();
    RegKey* key = hive->FindKey(current);
    auto same = std::find_if(key->values.begin(), key->values.end(),
                             [&](const RegValue& v) { return SameText(v.name, value.name); });
    if (same != key->values.end())
      *same = std::move(value);
    else
      key->values.push_back(std::move(value));
  }
  return W_OK;  // an empty file is an empty registry
}

std::string RegFormat(const RegHive& hive) {
  std::vector<const RegKey*> order;
  for (const RegKey& key : hive.keys) order.push_back(&key);
  std::stable_sort(order.begin(), order.end(),
                   [](const RegKey* a, const RegKey* b) { return PathBefore(a->path, b->path); });
  std::string out = std::string(kHeader) + "\r\n\r\n";
  static const char kHex[] = "0123456789abcdef";
  for (const RegKey* key : order) {
    out += std::string("[") + kRoot + "\\" + key->path + "]\r\n";
    for (const RegValue& value : key->values) {
      if (value.name.empty())
        out += '@';
      else
        WriteQuoted(value.name, &out);
      out += '=';
      if (PlainString(value)) {
        WriteQuoted(value.data.substr(0, value.data.size() - 1), &out);
      } else if (value.type == REG_TYPE_DWORD && value.data.size() == 4) {
        uint32_t number = 0;
        for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(value.data[i]);
        out += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4) out += kHex[number >> shift & 0xF];
      } else {
        if (value.type == REG_TYPE_BINARY) {
          out += "hex:";
        } else {
          out += "hex(";
          bool started = false;
          for (int shift = 28; shift >= 0; shift -= 4) {
            const uint32_t d = value.type >> shift & 0xF;
            if (d || started || shift == 0) {
              out += kHex[d];
              started = true;
            }
          }
          out += "):";
        }
        for (size_t i = 0; i < value.data.size(); ++i) {
          if (i) out += ',';
          const auto byte = static_cast<unsigned char>(value.data[i]);
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        }
      }
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace kv_posix
