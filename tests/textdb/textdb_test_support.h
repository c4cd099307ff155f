// Helpers of the text database tests: file bytes in each encoding, a clean table per test and
// the message boxes captured in a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/w_base.h"

namespace mltest {

using Bytes = std::vector<uint8_t>;

enum class Encoding { kNarrowLf, kNarrowCrLf, kUtf16Lf, kUtf16BomCrLf };
inline constexpr Encoding kAllEncodings[] = {Encoding::kNarrowLf, Encoding::kNarrowCrLf, Encoding::kUtf16Lf,
                                             Encoding::kUtf16BomCrLf};
const char* EncodingName(Encoding e);

// `text` uses LF line ends; units above 255 need a UTF-16 encoding.
Bytes Encode(const std::u16string& text, Encoding encoding);
Bytes Narrow(const std::string& text);

std::u16string Wide(const W_WChar* text);  // null reads as "<null>"
std::string Utf8(const std::u16string& text);

// Each test starts with an empty table holding slot 1000 = "" (as ML_Load leaves it), and with
// message boxes going to a scratch file.
class TextDbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The boxes shown since SetUp, one "caption<TAB>text" line each.
  std::string Messages() const;
  std::string dir_;
  std::string log_;
};

}  // namespace mltest
