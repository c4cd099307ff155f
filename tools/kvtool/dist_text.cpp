/*
 * Converts texts between UTF-8, UTF-16 units and stored bytes, and looks for signs of a wrong
 * encoding. For storing, DecodeUtf8 makes the units, NarrowestEncoding picks an encoding or
 * FirstUnstorable tests a given one, and EncodeStored writes the bytes. EncodeStored does no test
 * of its own, so the choice or the test has to come first. For checking stored files,
 * DecodeAsLoaded makes the units that FirstUndecodable and FindEncodingFaults then examine. The
 * functions share no state, and lines are counted from 1 by newlines.
 */
#include "tools/kvtool/dist_text.h"

#include <cstdio>

namespace kvtool {

namespace {

// Windows-1252 at 0x80-0x9F (0: the byte is undefined there).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The length of the UTF-8 sequence that starts with this lead unit (2 to 4), or 0.
int SequenceLength(char16_t lead) {
  // 0xC0 and 0xC1 are left out because they could only begin an overlong form of a character below
  // 0x80, and 0xF5 upwards because it would pass 0x10FFFF. The parameter is 16 bits wide so that
  // FindEncodingFaults can pass any loaded unit.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::optional<StoredEncoding> EncodingNamed(const std::string& name) {
  if (name == "ascii") return StoredEncoding::Ascii;
  if (name == "latin1") return StoredEncoding::Latin1;
  if (name == "utf16") return StoredEncoding::Utf16;
  return std::nullopt;
}

const char* EncodingName(StoredEncoding encoding) {
  switch (encoding) {
    case StoredEncoding::Ascii: return "ASCII";
    case StoredEncoding::Latin1: return "ISO-8859-1";
    case StoredEncoding::Utf16: return "UTF-16LE";
  }
  return "";
}

// On failure *out keeps the units decoded before the bad sequence.
bool DecodeUtf8(const std::string& bytes, std::u16string* out, int* badLine) {
  out->clear();
  int line = 1;
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t b = uint8_t(bytes[i]);
    if (b == '\n') ++line;
    const int length = b < 0x80 ? 1 : SequenceLength(b);
    // Tested before the continuation bytes are read, so a sequence cut off by the end of the text
    // is refused and not read past.
    if (length == 0 || i + size_t(length) > bytes.size()) {
      *badLine = line;
      return false;
    }
    // Keeps the payload bits of the lead byte; each continuation byte adds six more. C3 A9 gives
    // 3, then (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < length; ++k) {
      const uint8_t c = uint8_t(bytes[i + size_t(k)]);
      if ((c & 0xC0) != 0x80) {
        *badLine = line;
        return false;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    // Two-byte forms need no test here, as SequenceLength has refused their overlong leads. E0 80
    // 80 decodes to 0 and is caught.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
      *badLine = line;
      return false;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction; its upper ten bits are 0x3D and its lower ten
      // 0x200, which gives the pair D83D DE00.
      cp -= 0x10000;
      *out += char16_t(0xD800 + (cp >> 10));
      *out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      *out += char16_t(cp);
    }
    i += size_t(length);
  }
  return true;
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    // The i + 1 test keeps the look ahead inside the text. D83D DE00 joins to 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600, and the ++i steps over the low half.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

StoredEncoding NarrowestEncoding(const std::u16string& text) {
  StoredEncoding encoding = StoredEncoding::Ascii;
  for (const char16_t unit : text) {
    // Settles the answer at once, whereas a unit from 0x80 to 0xFF does not, since a later one may
    // still need UTF-16.
    if (unit >= 0x100) return StoredEncoding::Utf16;
    if (unit >= 0x80) encoding = StoredEncoding::Latin1;
  }
  return encoding;
}

std::optional<Unstorable> FirstUnstorable(const std::u16string& text, StoredEncoding encoding) {
  // 0 stands for no limit, because UTF-16 holds every char16_t.
  const char16_t limit = encoding == StoredEncoding::Ascii ? 0x80 : encoding == StoredEncoding::Latin1 ? 0x100 : 0;
  if (limit == 0) return std::nullopt;
  int line = 1;
  for (const char16_t unit : text) {
    if (unit == '\n') ++line;
    if (unit >= limit) return Unstorable{unit, line};
  }
  return std::nullopt;
}

std::vector<uint8_t> EncodeStored(const std::u16string& text, StoredEncoding encoding) {
  std::vector<uint8_t> bytes;
  if (encoding != StoredEncoding::Utf16) {
    // The cast keeps the low byte, which is the whole unit as long as the text fits the encoding.
    for (const char16_t unit : text) bytes.push_back(uint8_t(unit));
    return bytes;
  }
  bytes = {0xFF, 0xFE};
  for (const char16_t unit : text) {
    // Low byte first: U+2019 is stored as 19 20.
    bytes.push_back(uint8_t(unit & 0xFF));
    bytes.push_back(uint8_t(unit >> 8));
  }
  return bytes;
}

std::u16string DecodeAsLoaded(const std::vector<uint8_t>& bytes, bool* utf16) {
  *utf16 = false;
  // An odd byte is the high half of a little-endian unit, so a zero there points to a character
  // below U+0100, such as a space or a newline. The mark FF FE plays no part in the choice.
  if (bytes.size() % 2 == 0)
    for (size_t i = 1; i < bytes.size() && !*utf16; i += 2) *utf16 = bytes[i] == 0;
  std::u16string text;
  if (*utf16) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += char16_t(bytes[i] | bytes[i + 1] << 8);
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  } else {
    for (const uint8_t b : bytes) text += char16_t(b);
  }
  return text;
}

std::optional<Undecodable> FirstUndecodable(const std::u16string& loaded, bool eightBit) {
  int line = 1;
  auto isHigh = [](char16_t u) { return u >= 0xD800 && u < 0xDC00; };
  auto isLow = [](char16_t u) { return u >= 0xDC00 && u < 0xE000; };
  for (size_t i = 0; i < loaded.size(); ++i) {
    const char16_t unit = loaded[i];
    if (unit == '\n') ++line;
    // Zero is tested for 8-bit files alone. Their units stay below 0x100, so the surrogate tests
    // that follow concern UTF-16 texts.
    if (eightBit && unit == 0) return Undecodable{line, true};
    const bool lonelyHigh = isHigh(unit) && !(i + 1 < loaded.size() && isLow(loaded[i + 1]));
    const bool lonelyLow = isLow(unit) && !(i > 0 && isHigh(loaded[i - 1]));
    if (lonelyHigh || lonelyLow) return Undecodable{line, false};
  }
  return std::nullopt;
}

std::vector<EncodingFault> FindEncodingFaults(const std::u16string& loaded) {
  std::vector<EncodingFault> faults;
  int line = 1;
  int lastLine = 0;  // one finding a line is enough to point at it
  for (size_t i = 0; i < loaded.size(); ++i) {
    const char16_t unit = loaded[i];
    if (unit == '\n') ++line;
    // Stands after the newline count, so skipping the rest of a reported line still keeps the
    // numbers right.
    if (line == lastLine) continue;
    const int length = SequenceLength(unit);
    bool sequence = length > 0 && i + size_t(length) <= loaded.size();
    // The tests of lead and continuation leave units below 0x100, so the casts to char below lose
    // nothing.
    for (int k = 1; sequence && k < length; ++k) sequence = loaded[i + size_t(k)] >= 0x80 && loaded[i + size_t(k)] <= 0xBF;
    if (sequence) {
      std::string bytes;
      for (int k = 0; k < length; ++k) bytes += char(loaded[i + size_t(k)]);
      std::u16string meant;
      int ignored = 0;
      // Drops what has the shape of UTF-8 but is overlong or a surrogate. The units C3 A9 pass and
      // mean U+00E9.
      if (DecodeUtf8(bytes, &meant, &ignored)) {
        faults.push_back({line, true, loaded.substr(i, size_t(length)), meant});
        lastLine = line;
        continue;
      }
    }
    if (unit >= 0x80 && unit <= 0x9F) {
      // 0x92 is entry 18, U+2019. An entry of 0 leaves meant empty.
      const char16_t meant = kCp1252High[unit - 0x80];
      faults.push_back({line, false, std::u16string(1, unit), meant ? std::u16string(1, meant) : u""});
      lastLine = line;
    }
  }
  return faults;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

std::string DescribeUnit(char16_t unit) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(unit));
  // Control characters and surrogate halves are given by code alone, as they cannot be shown as a
  // character.
  if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || (unit >= 0xD800 && unit < 0xE000)) return code;
  return EncodeUtf8(std::u16string_view(&unit, 1)) + " (" + code + ")";
}

}  // namespace kvtool
