// Texts of a distribution: from the UTF-8 sources to the stored encodings the setup program's
// loaders read (ASCII, ISO-8859-1, UTF-16LE with a byte-order mark), and back; and the byte
// patterns that show a file was stored in an encoding the loaders do not read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvtool {

enum class StoredEncoding { Ascii, Latin1, Utf16 };

// "ascii", "latin1", "utf16" (empty: none).
std::optional<StoredEncoding> EncodingNamed(const std::string& name);
const char* EncodingName(StoredEncoding encoding);

// Strict UTF-8 to UTF-16. On malformed bytes returns false with the 1-based line in *badLine.
bool DecodeUtf8(const std::string& bytes, std::u16string* out, int* badLine);
std::string EncodeUtf8(std::u16string_view text);

// The narrowest encoding that holds every unit of the text.
StoredEncoding NarrowestEncoding(const std::u16string& text);
// The first unit the encoding cannot hold, with its line, or none.
struct Unstorable {
  char16_t unit;
  int line;
};
std::optional<Unstorable> FirstUnstorable(const std::u16string& text, StoredEncoding encoding);
// The text's bytes as stored (UTF-16 with its mark); every unit must fit the encoding.
std::vector<uint8_t> EncodeStored(const std::u16string& text, StoredEncoding encoding);

// The units the loaders make of a file's bytes: UTF-16LE (mark dropped) when the size is even
// and some odd byte is zero, otherwise one unit per byte. `utf16` tells which.
std::u16string DecodeAsLoaded(const std::vector<uint8_t>& bytes, bool* utf16);

// The first place where a loaded text does not decode cleanly: a zero unit of an 8-bit file (a
// UTF-16 file cut to an odd size reads so), or half of a surrogate pair.
struct Undecodable {
  int line;
  bool zero;
};
std::optional<Undecodable> FirstUndecodable(const std::u16string& loaded, bool eightBit);

// A stretch of a loaded text that is the mark of a wrong encoding: UTF-8 bytes read one unit
// per byte ("allumÃ©es"), or Windows-1252 punctuation read as the control characters of
// ISO-8859-1 ("J\u0092accepte").
struct EncodingFault {
  int line;
  bool utf8;            // else Windows-1252
  std::u16string seen;  // the units as loaded
  std::u16string meant; // what they stand for
};
std::vector<EncodingFault> FindEncodingFaults(const std::u16string& loaded);

// ASCII letters only, as the program and the archive compare and sort names.
std::string AsciiUpper(std::string text);
std::string AsciiLower(std::string text);

// A unit for a message: the character in UTF-8 and its code ("’ (U+2019)").
std::string DescribeUnit(char16_t unit);

}  // namespace kvtool
