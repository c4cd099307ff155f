/*
 * Turns case texts into file bytes and getter results into comparable strings, and gives each test
 * a fresh table and message log. SetUp points KV_MESSAGE_LOG at a scratch file, which Messages
 * reads back. TearDown must undo both, as table and environment are shared by the whole program.
 */
#include "textdb_test_support.h"

#include "kv_test_support.h"
#include "textdb/ml_text.h"

namespace mltest {

const char* EncodingName(Encoding e) {
  switch (e) {
    case Encoding::kNarrowLf: return "8-bit LF";
    case Encoding::kNarrowCrLf: return "8-bit CR LF";
    case Encoding::kUtf16Lf: return "UTF-16LE LF";
    case Encoding::kUtf16BomCrLf: return "UTF-16LE mark CR LF";
  }
  return "?";
}

Bytes Encode(const std::u16string& text, Encoding encoding) {
  std::u16string units;
  const bool crlf = encoding == Encoding::kNarrowCrLf || encoding == Encoding::kUtf16BomCrLf;
  for (char16_t c : text) {
    if (c == u'\n' && crlf) units += u'\r';
    units += c;
  }
  Bytes out;
  if (encoding == Encoding::kNarrowLf || encoding == Encoding::kNarrowCrLf) {
    for (char16_t c : units) {
      // The check does not stop the loop; a larger unit is recorded as a failure and then cut to
      // its low byte.
      EXPECT_LT(c, 256) << "an 8-bit file cannot hold this text";
      out.push_back(static_cast<uint8_t>(c));
    }
    return out;
  }
  // Added as a unit, so the loop below writes it low byte first, as FF FE.
  if (encoding == Encoding::kUtf16BomCrLf) units.insert(units.begin(), u'\xFEFF');
  for (char16_t c : units) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

Bytes Narrow(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::u16string Wide(const W_WChar* text) { return text ? std::u16string(text) : u"<null>"; }

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

void TextDbTest::SetUp() {
  dir_ = kvtest::MakeScratchDir("textdb");
  log_ = dir_ + "/messages.txt";
  kvtest::SetEnv("KV_MESSAGE_LOG", log_);
  ML_Free();
  // ML_Free has unset slot 1000 as well, so the fallback must be set after it.
  ML_SetString(ML_SLOT_FALLBACK, "");
}

void TextDbTest::TearDown() {
  ML_Free();
  kvtest::UnsetEnv("KV_MESSAGE_LOG");
  kvtest::RemoveTree(dir_);
}

// No log file means that no box was shown.
std::string TextDbTest::Messages() const { return kvtest::FileExists(log_) ? kvtest::ReadFile(log_) : ""; }

}  // namespace mltest
