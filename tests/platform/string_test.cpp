/*
 * Pins down the exact results of the narrow and wide string helpers, mostly by running tables of
 * inputs through them. Return values are checked together with the buffers, because callers depend
 * on both: a length or count on success, and a defined buffer content on refusal. Buffers are
 * often filled with junk or marker bytes first, so that a missing terminator or a stray write
 * shows up. Several cases pass one buffer as source and destination, which those helpers must keep
 * supporting.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/w_string.h"

namespace {
// Returns what is left of one line. The flag belongs to the caller and carries an open block
// comment from one call to the next; the line must fit in 128 units with its terminator.
std::u16string Strip(const char16_t* line, uint8_t* flag) {
  W_WChar out[128];
  W_WStripComments(out, line, flag);
  return out;
}
}  // namespace

// A null string ranks as an empty one. The byte 0xE9 is 233 and so sorts after 'z' at 122, whereas
// as a signed char it would be negative and sort before it.
TEST(Strings, CompareGivesZeroOneTwo) {
  const struct {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"abc", "abd", W_CMP_SMALLER}, {"abd", "abc", W_CMP_GREATER}, {"ab", "abc", W_CMP_SMALLER},
      {"abc", "ab", W_CMP_GREATER},  {nullptr, "", W_CMP_EQUAL},     {"", "x", W_CMP_SMALLER},
      {"x", nullptr, W_CMP_GREATER}, {"\xE9", "z", W_CMP_GREATER},  // bytes compare unsigned
      {"abc", "abc", W_CMP_EQUAL},   {"ABC", "abc", W_CMP_SMALLER},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, W_StrCompare(c.a, c.b)) << c.a << " / " << c.b;
  // Whole units must be compared: the low byte of 0x0416 is 0x16, which alone would sort before
  // 'z' at 0x7A.
  EXPECT_EQ(W_CMP_GREATER, W_WStrCompare(u"\x0416", u"z"));
  EXPECT_EQ(W_CMP_SMALLER, W_WStrCompare(u"", u"a"));
  EXPECT_EQ(W_CMP_EQUAL, W_WStrCompare(u"", u""));
}

TEST(Strings, CopyLengthAndCaseAreNullSafeAndAsciiOnly) {
  char buffer[16] = "junk";
  EXPECT_EQ(0, W_StrCopy(buffer, nullptr));
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(0, W_StrCopy(nullptr, "abc"));
  EXPECT_EQ(0, W_StrLen(nullptr));
  char mixed[] = "aZ\xE9-q";
  // The result is the full length, not the number of letters changed. The accented byte stays as
  // it is, since only ASCII letters are converted.
  EXPECT_EQ(5, W_StrUpper(mixed));
  EXPECT_STREQ("AZ\xE9-Q", mixed);
  EXPECT_EQ(5, W_StrLower(mixed));
  EXPECT_STREQ("az\xE9-q", mixed);
  W_WChar wide[8];
  EXPECT_EQ(3, W_WStrUpper(wide, u"a\x00E9z"));
  EXPECT_EQ(std::u16string(u"A\x00E9Z"), wide);
  EXPECT_EQ(0, W_WStrUpper(wide, nullptr));
  EXPECT_EQ(0, wide[0]);
}

TEST(Strings, BoundedCopyRefusesWhatDoesNotFit) {
  char buffer[4];
  // Three characters and the terminator fill the four bytes exactly. The next call needs five and
  // is refused, leaving this text in place.
  EXPECT_EQ(3, W_StrCopyN(buffer, sizeof buffer, "abc"));
  EXPECT_EQ(-1, W_StrCopyN(buffer, sizeof buffer, "abcd"));
  EXPECT_STREQ("abc", buffer);
  EXPECT_EQ(-1, W_StrCopyN(buffer, 0, "a"));
  W_WChar wide[3];
  // The size counts units, not bytes: three units hold two characters and a terminator.
  EXPECT_EQ(-1, W_WStrCopyN(wide, 3, u"abc"));
  EXPECT_EQ(2, W_WStrCopyN(wide, 3, u"ab"));
}

TEST(Strings, SplitDropsLeadingAndRepeatedDelimiters) {
  const struct {
    const char* source;
    const char* delimiters;
    int count;
    std::string tokens;  // joined with '|'
  } cases[] = {
      {".a..b.", ".", 2, "a|b"}, {"ENG.TXT", ".", 2, "ENG|TXT"}, {"", ".", 0, ""},
      {"...", ".", 0, ""},       {"a b,c", " ,", 3, "a|b|c"},   {"abc", ".", 1, "abc"},
  };
  for (const auto& c : cases) {
    char out[32];
    // With no zero bytes in the buffer beforehand, every terminator found below must have been
    // written by the split.
    std::memset(out, 'x', sizeof out);
    const int count = W_StrSplit(out, c.source, c.delimiters);
    EXPECT_EQ(c.count, count) << c.source;
    std::string joined;
    const char* p = out;
    // Tokens lie back to back, each with its own terminator. For ".a..b." the buffer holds a, 0,
    // b, 0, 0, and the walk ends on the extra zero that closes the list.
    for (int i = 0; i < count; ++i, p += std::strlen(p) + 1) joined += (i ? "|" : "") + std::string(p);
    EXPECT_EQ(c.tokens, joined) << c.source;
    EXPECT_EQ(0, p[0]) << "final terminator after the tokens of " << c.source;
  }
  // The dropped leading dots make room for that closing zero: the result takes five of the six
  // bytes here.
  char inPlace[] = "..x.y";
  EXPECT_EQ(2, W_StrSplit(inPlace, inPlace, "."));
  EXPECT_STREQ("x", inPlace);
  EXPECT_STREQ("y", inPlace + 2);
}

TEST(Strings, GetPathKeepsTheLastBackslash) {
  const struct {
    const char* path;
    const char* dir;
    int length;
  } cases[] = {{"C:\\Games\\setup.exe", "C:\\Games\\", 9}, {"setup.exe", "", 0}, {nullptr, "", 0},
               {"\\\\server\\share\\", "\\\\server\\share\\", 15}, {"C:\\", "C:\\", 3}};
  for (const auto& c : cases) {
    char out[64] = "junk";
    EXPECT_EQ(c.length, W_GetPath(out, c.path));
    EXPECT_STREQ(c.dir, out);
  }
  char same[] = "a\\b\\c";
  EXPECT_EQ(4, W_GetPath(same, same));
  EXPECT_STREQ("a\\b\\", same);
  // A directory part that fills the buffer leaves no room for its terminator: refused, and no
  // byte is written past the buffer.
  struct Guarded {
    // The guard directly follows the eight bytes, so a terminator written one place too far would
    // change it. "1234567\" needs nine bytes and is refused, while "123456\" needs exactly eight.
    char dst[8];
    char guard = 'G';
  } small;
  EXPECT_EQ(0, W_GetPath(small.dst, sizeof small.dst, "1234567\\x"));
  EXPECT_STREQ("", small.dst);
  EXPECT_EQ('G', small.guard);
  EXPECT_EQ(7, W_GetPath(small.dst, sizeof small.dst, "123456\\x"));
  EXPECT_STREQ("123456\\", small.dst);
  // The directory part is W_MAX_PATH characters long, so its terminator would land on the marker.
  // The form without a size must refuse it, although this array has one byte more.
  std::string full(W_MAX_PATH - 1, 'a');
  full += "\\";
  char out[W_MAX_PATH + 1];
  out[W_MAX_PATH] = 'G';
  EXPECT_EQ(0, W_GetPath(out, full.c_str()));
  EXPECT_EQ('G', out[W_MAX_PATH]);
}

// The prefix must be a lower-case 0x, but the digits after it may have either case. A sign or
// prefix without digits gives 0, and values up to 32 bits wrap, so 4294967295 becomes -1.
TEST(Strings, StrToIntParsesDecimalHexAndSign) {
  const struct {
    const char* text;
    W_Result result;
    int32_t value;
  } cases[] = {
      {"0x1F", W_OK, 31},         {"0X1F", W_ERR_PARAM, 0}, {"-12", W_OK, -12},
      {"12a", W_ERR_PARAM, 0},    {"ff", W_ERR_PARAM, 0},   {"", W_ERR_EMPTY, 0},
      {"-", W_OK, 0},             {"0x", W_OK, 0},          {"0xfF", W_OK, 255},
      {"-0x10", W_ERR_PARAM, 0},  {" 1", W_ERR_PARAM, 0},   {"4294967295", W_OK, -1},
      {"0xFFFFFFFF", W_OK, -1},   {"007", W_OK, 7},
  };
  for (const auto& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(c.result, W_StrToInt(&value, c.text)) << c.text;
    EXPECT_EQ(c.result == W_OK ? c.value : 12345, value) << c.text;  // untouched on failure
    int32_t wideValue = 12345;
    W_WChar wide[32];
    W_StrToWStr(wide, c.text);
    EXPECT_EQ(c.result, W_WStrToInt(&wideValue, wide)) << c.text;
    if (c.result == W_OK) {
      EXPECT_EQ(c.value, wideValue);
    }
  }
  EXPECT_EQ(W_ERR_EMPTY, W_StrToInt(nullptr, nullptr));
  int32_t value = 0;
  // Plain truncation of 0x0131 would leave 0x31, the digit '1', and the text would wrongly parse
  // as 11.
  EXPECT_EQ(W_ERR_PARAM, W_WStrToInt(&value, u"1\x0131"));  // a unit above 255 narrows to '?'
}

TEST(Strings, WideningAndNarrowing) {
  W_WChar wide[8];
  EXPECT_EQ(2, W_StrToWStr(wide, "\xE9z"));
  // The byte is widened as unsigned; sign extension would give 0xFFE9.
  EXPECT_EQ(0x00E9, wide[0]);
  char narrow[8];
  EXPECT_EQ(3, W_WStrToStr(narrow, u"\x00E9\x0416!"));
  EXPECT_STREQ("\xE9?!", narrow);
  EXPECT_EQ(0, W_WStrToStr(narrow, nullptr));
  EXPECT_STREQ("", narrow);
  EXPECT_EQ(0, W_StrToWStr(nullptr, "a"));
}

TEST(Strings, StripCommentsAcrossLines) {
  uint8_t flag = 0;
  EXPECT_EQ(u"a ", Strip(u"a /* b", &flag));
  EXPECT_EQ(1, flag);
  // The flag left at 1 by the previous line makes this one start inside the comment, so text is
  // kept from after the closing mark up to the double slash.
  EXPECT_EQ(u" d ", Strip(u"c */ d // e", &flag));
  EXPECT_EQ(0, flag);

  const struct {
    const char16_t* line;
    uint8_t flagIn;
    const char16_t* out;
    uint8_t flagOut;
  } cases[] = {
      {u"x/**/y", 0, u"xy", 0},       {u"/* a */ b /* c", 0, u" b ", 1},
      {u"still inside", 1, u"", 1},   {u"\"//quoted\"", 0, u"\"", 0},
      {u"*/", 1, u"", 0},             {u"a/", 0, u"a/", 0},
      {u"/*/ x", 0, u"", 1},          {u"", 1, u"", 1},
  };
  for (const auto& c : cases) {
    uint8_t f = c.flagIn;
    EXPECT_EQ(std::u16string(c.out), Strip(c.line, &f));
    EXPECT_EQ(c.flagOut, f);
  }
  W_WChar same[] = u"k = 1 // note";
  uint8_t f = 0;
  W_WStripComments(same, same, &f);
  // The blank before the comment is kept; nothing is trimmed.
  EXPECT_EQ(std::u16string(u"k = 1 "), same);
}
