// Damaged and hostile files: clear failures with bounded messages and bounded memory.
#include <gtest/gtest.h>

#include <string>

#include "textdb/ml_text.h"
#include "textdb_test_support.h"

using namespace mltest;

namespace {

// Loads texts from memory as ENG and gives the last error as UTF-16, to be compared with u""
// literals.
class Hostile : public TextDbTest {
 protected:
  bool Load(const std::string& text) {
    const Bytes bytes = Narrow(text);
    return ML_iLoadBuffer(bytes.data(), bytes.size(), "ENG");
  }
  std::u16string Error() const { return Wide(ML_GetErrorText()); }
};

TEST_F(Hostile, LongArgumentsAreCutAndTheLineSuffixStays) {
  const std::string token(5000, 'W');
  EXPECT_FALSE(Load("\n\n" + token + "\n"));
  const std::u16string message = Error();
  EXPECT_LT(message.size(), static_cast<size_t>(ML_ERROR_TEXT_CHARS));
  EXPECT_EQ(u"\"WWW", message.substr(0, 4));
  // The dots mark the cut, and the closing quote and the rest of the message must follow it: only
  // the argument is shortened.
  EXPECT_NE(std::u16string::npos, message.find(u"W...\"is not a command (line 3)"));

  EXPECT_FALSE(Load("#1:\n#ENG $" + std::string(3000, 'N') + "$\n"));
  EXPECT_NE(std::u16string::npos, Error().find(u"N...$ - unknown define. (line 2)"));
}

TEST_F(Hostile, DefineNamesHaveALimit) {
  const std::string longest(ML_DEFINE_NAME_MAX, 'n');
  // A name of exactly the limit must work both where it is defined and where it is used; one more
  // character is refused below.
  EXPECT_TRUE(Load("#DEFINE " + longest + " v\n#1:\n#ENG $" + longest + "$\n"));
  EXPECT_STREQ("v", ML_GetString(1));
  EXPECT_FALSE(Load("#DEFINE " + longest + "n v\n"));
  EXPECT_NE(std::u16string::npos, Error().find(u"is too long. (line 1)"));
  // A reference longer than any name can only be unknown.
  EXPECT_FALSE(Load("#1:\n#ENG $" + longest + "n$\n"));
  EXPECT_NE(std::u16string::npos, Error().find(u"$ - unknown define. (line 2)"));
}

TEST_F(Hostile, ExpansionThatDoublesOnEveryLineStops) {
  std::string text = "#DEFINE D0 xxxxxxxxxxxxxxxx\n";
  // Each define is twice as long as the one before: D11 has 32768 characters and D12 would have
  // 65536. D39 would reach 16 << 39, so the length has to be checked during the expansion and not
  // after all lines are read.
  for (int i = 1; i < 40; ++i)
    text += "#DEFINE D" + std::to_string(i) + " $D" + std::to_string(i - 1) + "$$D" + std::to_string(i - 1) + "$\n";
  EXPECT_FALSE(Load(text));
  // 16 << 12 is the first length past the limit: line 13 defines D12.
  EXPECT_EQ(u"Text is longer than 65535 characters. (line 13)", Error());
}

TEST_F(Hostile, ATextLineThatGrowsPastTheLimitFails) {
  EXPECT_TRUE(Load("#1:\n#ENG " + std::string(ML_TEXT_MAX_CHARS, 'a') + "\n"));
  EXPECT_EQ(ML_TEXT_MAX_CHARS, ML_GetStringEx(1, nullptr));
  EXPECT_FALSE(Load("#DEFINE A " + std::string(ML_TEXT_MAX_CHARS, 'a') + "\n#1:\n#ENG $A$!\n"));
  EXPECT_EQ(u"Text is longer than 65535 characters. (line 3)", Error());
  // A numeric define brings a whole slot along; it is counted too.
  EXPECT_FALSE(Load("#DEFINE S #1\n#2:\n#ENG $S$$S$\n"));
  EXPECT_EQ(u"Text is longer than 65535 characters. (line 3)", Error());
}

TEST_F(Hostile, TheDefinesOfOneFileHaveABudget) {
  const std::string value(ML_TEXT_MAX_CHARS, 'v');
  std::string text;
  // The division rounds down, so one more line already exceeds the budget and the second is a
  // margin. Each value is within the limit for a single text, which leaves only the sum to fail.
  const size_t lines = ML_DEFINES_MAX_CHARS / ML_TEXT_MAX_CHARS + 2;
  for (size_t i = 0; i < lines; ++i) text += "#DEFINE V" + std::to_string(i) + " " + value + "\n";
  EXPECT_FALSE(Load(text));
  EXPECT_NE(std::u16string::npos, Error().find(u"The defines of this file are too long together."));
}

TEST_F(Hostile, SlotNumbersWrapWithoutOverflowChecks) {
  // 4294967297 wraps to 1 in 32 bits, as the number syntax has no overflow check.
  EXPECT_TRUE(Load("#4294967297:\n#ENG wrapped\n"));
  EXPECT_STREQ("wrapped", ML_GetString(1));
  EXPECT_FALSE(Load("#2147483648:\n#ENG x\n"));
  EXPECT_EQ(u"Slot -2147483648 is outside 0-1000. (line 2)", Error());
}

TEST_F(Hostile, OversizedBuffersAreRefused) {
  const uint8_t byte = '#';
  // Only one byte exists behind the pointer, so the size must be refused before the buffer is
  // read.
  EXPECT_FALSE(ML_iLoadBuffer(&byte, static_cast<size_t>(ML_FILE_MAX_BYTES) + 1, "ENG"));
  EXPECT_FALSE(ML_iLoadBuffer(nullptr, 4, "ENG"));
  // A null pointer is accepted with length 0, as an empty file, but not with the length 4 above.
  EXPECT_TRUE(ML_iLoadBuffer(nullptr, 0, "ENG"));
  EXPECT_EQ("", Messages());
}

}  // namespace
