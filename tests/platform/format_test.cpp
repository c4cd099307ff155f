/*
 * Checks a printf-style formatter in its narrow and wide forms, together with the functions that
 * list which arguments a format would take. Most tests run tables of formats against expected
 * text, while the others probe the capacity of the output buffer. The two halves depend on each
 * other: a format is only fit to be called with arguments that match its list, so the last test
 * gets the list first and formats afterwards. The tests share no state, as each one works on local
 * buffers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/w_string.h"

TEST(Format, NarrowConversionsMatchPrintf) {
  // Each row calls its own lambda because the argument lists differ in number and type. Some
  // results are easy to misread: %hd keeps the low 16 bits, so 70000 gives 70000 - 65536 = 4464;
  // %.0d of 0 prints nothing; a wide character with no narrow form becomes '?'; and an unknown
  // conversion such as %q is copied out as it stands.
  const struct {
    std::string got;
    const char* expected;
  } cases[] = {
      {[] { char b[64]; W_Format(b, 64, "%d|%i|%u", -5, 42, 3000000000u); return std::string(b); }(), "-5|42|3000000000"},
      {[] { char b[64]; W_Format(b, 64, "%5d|%-5d|%05d|%+d|% d", 42, 42, -42, 7, 7); return std::string(b); }(), "   42|42   |-0042|+7| 7"},
      {[] { char b[64]; W_Format(b, 64, "%x|%X|%#x|%08X|%o", 255, 255, 255, 0xBEEF, 8); return std::string(b); }(), "ff|FF|0xff|0000BEEF|10"},
      {[] { char b[64]; W_Format(b, 64, "%.3d|%.0d|%c%c", 5, 0, 'o', 'k'); return std::string(b); }(), "005||ok"},
      {[] { char b[64]; W_Format(b, 64, "[%6.2s][%-4s][%s]", "abc", "x", (const char*)nullptr); return std::string(b); }(), "[    ab][x   ][(null)]"},
      {[] { char b[64]; W_Format(b, 64, "%*d|%-*d|%.*s", 4, 1, 3, 2, 2, "xyz"); return std::string(b); }(), "   1|2  |xy"},
      {[] { char b[64]; W_Format(b, 64, "%lld|%lu|%zu|%hd", -1234567890123LL, 4000000000UL, (size_t)9, 70000); return std::string(b); }(), "-1234567890123|4000000000|9|4464"},
      {[] { char b[64]; W_Format(b, 64, "100%%|%ls", u"\x00E9\x0416"); return std::string(b); }(), "100%|\xE9?"},
      {[] { char b[64]; W_Format(b, 64, "%s\\%s.%s", "Languages", "ENG", "txt"); return std::string(b); }(), "Languages\\ENG.txt"},
      {[] { char b[64]; W_Format(b, 64, "%d%%%q|%", -2147483647 - 1); return std::string(b); }(), "-2147483648%%q|%"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.got);
}

TEST(Format, NeverWritesPastTheCapacity) {
  char buffer[8];
  // The '#' filling makes a stray write visible. With capacity 5 the text may use indexes 0 to 3
  // and the terminator index 4, so index 5 must still hold '#'.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(-1, W_Format(buffer, 5, "%s", "abcdefgh"));
  EXPECT_STREQ("abcd", buffer);
  EXPECT_EQ('#', buffer[5]);
  // Four digits and the terminator fill the capacity of 5 exactly; the fifth digit in the next
  // call makes the result -1.
  EXPECT_EQ(4, W_Format(buffer, 5, "%d", 1234));
  EXPECT_EQ(-1, W_Format(buffer, 5, "%d", 12345));
  EXPECT_EQ(-1, W_Format(buffer, 0, "x"));
  EXPECT_EQ(-1, W_Format(nullptr, 5, "x"));
  EXPECT_EQ(-1, W_Format(buffer, 8, "%99999999d", 1));  // an absurd width is cut, not obeyed
  // Even after the cut the buffer is terminated: 7 characters and the terminator fill all 8 bytes.
  EXPECT_EQ(7, W_StrLen(buffer));
}

TEST(Format, WideFormatTakesWideStrings) {
  W_WChar out[64];
  // In a wide format plain %s takes a wide string and %hs a narrow one. %5.1s cuts "wide" to "w"
  // and pads it to 5, which brings the total to 16 characters.
  EXPECT_EQ(16, W_WFormat(out, 64, u"%s %hs %d %5.1s|%c", u"\x0416X", "na", -3, u"wide", 0x416));
  EXPECT_EQ(std::u16string(u"\x0416X na -3     w|\x0416"), out);
  W_WChar small[4];
  // The capacity counts characters, not bytes: 4 leaves room for 3 and the terminator.
  EXPECT_EQ(-1, W_WFormat(small, 4, u"%s", u"abcdef"));
  EXPECT_EQ(std::u16string(u"abc"), small);
}

TEST(Format, ConversionsListTheLettersWithoutReadingArguments) {
  // The list keeps length modifiers and a '*' for each width or precision taken from the
  // arguments, and drops flags and literal digits. Thus "%.*s|%*d" gives "*s*d", one entry per
  // argument in order. Conversions that are incomplete or not supported, such as %n, add nothing.
  const struct {
    const char* format;
    const char* letters;
  } cases[] = {{"Copying %d%%", "d"},  {"%s of %5.2d", "sd"}, {"no conversions", ""},
               {"%n%p", ""},           {"%-08lld end", "lld"}, {"trailing %", ""},
               {"%5 %s", "s"},         {"%.*s|%*d", "*s*d"},   {"%hhx%zu%lc", "hhxzulc"}};
  for (const auto& c : cases) {
    // The longest list, "hhxzulc", has 7 letters and so just fits with its terminator.
    char letters[8];
    EXPECT_GE(W_FormatConversions(letters, sizeof letters, c.format), 0);
    EXPECT_STREQ(c.letters, letters) << c.format;
    W_WChar wide[64];
    W_StrToWStr(wide, c.format);
    EXPECT_GE(W_WFormatConversions(letters, sizeof letters, wide), 0);
    EXPECT_STREQ(c.letters, letters) << c.format;
  }
  char tiny[2];
  // Two letters need 3 bytes with the terminator, so 2 are too few.
  EXPECT_EQ(-1, W_FormatConversions(tiny, sizeof tiny, "%d%d"));
}

// Formats from data files: the engine takes exactly the arguments the conversion list names, so
// a format called with just those prints them where the list says; and runs of digits or '*'
// values too large for an int are clamped, never overflowed.
TEST(Format, HostileFormatsReadOnlyWhatTheListNames) {
  // A '*' in a conversion that never completes must take no argument, or the later %d would print
  // something other than 7. Huge widths and precisions are clamped to 4096, hence 4095 blanks or
  // zeros before the 7.
  const struct {
    const char* format;
    const char* letters;
    std::string shown;  // formatted with the single int 7 where the list names "d"
  } cases[] = {
      {"%*8 %*8 %*8 %d", "d", "%*8 %*8 %*8 7"},
      {"%.*8|%*.*q%d", "d", "%.*8|%*.*q7"},
      {"%d trailing %*", "d", "7 trailing %*"},
      {"%d%.*", "d", "7%.*"},
      {"%*%%d", "d", "%7"},
      {"%99999999999d", "d", std::string(4095, ' ') + "7"},
      {"%-99999999999d|", "d", "7" + std::string(4095, ' ') + "|"},
      {"%.99999999999d", "d", std::string(4095, '0') + "7"},
      {"%.99999999999s%d", "sd", ""},
  };
  for (const auto& c : cases) {
    char letters[8];
    ASSERT_GE(W_FormatConversions(letters, sizeof letters, c.format), 0) << c.format;
    EXPECT_STREQ(c.letters, letters) << c.format;
    // Only a list of exactly "d" matches the single int passed below; the "sd" row would read a
    // string that was never given, so it stops after the list check.
    if (std::strcmp(c.letters, "d") != 0) continue;
    // 5000 exceeds the longest result, 4096 characters of field plus the '|', so no row is cut by
    // the capacity.
    std::string out(5000, '#');
    EXPECT_EQ(static_cast<int>(c.shown.size()), W_Format(out.data(), out.size(), c.format, 7)) << c.format;
    EXPECT_EQ(c.shown, out.c_str()) << c.format;
    W_WChar wideFormat[64], wideOut[5000];
    W_StrToWStr(wideFormat, c.format);
    EXPECT_EQ(static_cast<int>(c.shown.size()), W_WFormat(wideOut, 5000, wideFormat, 7)) << c.format;
  }
  char out[5000];
  // The clamped precision also limits strings: 4200 characters come out as 4096.
  EXPECT_EQ(4096, W_Format(out, sizeof out, "%.99999999999s", std::string(4200, 'x').c_str()));
  // '*' values at the ends of int: the most negative width is a left-aligned clamped field.
  EXPECT_EQ(4096, W_Format(out, sizeof out, "%*d", -2147483647 - 1, 1));
  // The digit comes first and blanks fill the rest, as a negative '*' width means left alignment.
  // The most negative int has no positive counterpart in an int, so it cannot simply be negated.
  EXPECT_EQ('1', out[0]);
  EXPECT_EQ(4096, W_Format(out, sizeof out, "%*d", 2147483647, 1));
  EXPECT_EQ(2, W_Format(out, sizeof out, "%.*d", -5, 42));  // a negative precision is none
  EXPECT_STREQ("42", out);
}
