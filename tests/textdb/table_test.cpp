// The string table's getters with their fallback, and slot texts used as formats.
#include <gtest/gtest.h>

#include <string>

#include "textdb/ml_text.h"
#include "textdb_test_support.h"

using namespace mltest;

namespace {

class Table : public TextDbTest {
 protected:
  void Load(const std::u16string& text) {
    // UTF-16 lets a test use units above 255, which the 8-bit encodings cannot hold.
    const Bytes bytes = Encode(text, Encoding::kUtf16Lf);
    // A fatal failure leaves only this helper; the calling test goes on with the table as it is.
    ASSERT_TRUE(ML_iLoadBuffer(bytes.data(), bytes.size(), "ENG"));
  }
};

TEST_F(Table, UnsetAndOutOfRangeSlotsReadTheFallback) {
  ML_SetString(1000, "fallback");
  ML_SetString(7, "seven");
  // Two unset slots inside the table, then numbers past its end up to the largest unsigned value.
  for (unsigned slot : {8u, 999u, 1001u, 5000u, ~0u}) {
    EXPECT_STREQ("fallback", ML_GetString(slot)) << slot;
    EXPECT_EQ(u"fallback", Wide(ML_GetStringW(slot))) << slot;
    const char* text = nullptr;
    EXPECT_EQ(8, ML_GetStringEx(slot, &text)) << slot;
    EXPECT_STREQ("fallback", text) << slot;
  }
  EXPECT_STREQ("seven", ML_GetString(7));
  // Without a fallback the getters give none.
  ML_SetString(1000, nullptr);
  EXPECT_EQ(nullptr, ML_GetString(8));
  EXPECT_EQ(nullptr, ML_GetStringW(5000));
  const char* text = "untouched";
  EXPECT_EQ(0, ML_GetStringEx(8, &text));
  // The pointer is set to null even though nothing was found, so a caller's earlier value does not
  // survive.
  EXPECT_EQ(nullptr, text);
  EXPECT_STREQ("seven", ML_GetString(7));
}

TEST_F(Table, AnEmptyTextIsSetAndDoesNotFallBack) {
  ML_SetString(1000, "fallback");
  Load(u"#3:\n#ENG\n");
  EXPECT_TRUE(ML_IsSet(3));
  EXPECT_STREQ("", ML_GetString(3));
  ML_SetString(4, "");
  EXPECT_STREQ("", ML_GetString(4));
}

TEST_F(Table, SetStringCopiesFreesAndRefusesOutOfRange) {
  std::string source = "caf\xE9";
  ML_SetString(2, source.c_str());
  // Changing the source afterwards proves that the table holds its own copy.
  source[0] = 'X';
  EXPECT_STREQ("caf\xE9", ML_GetString(2));
  EXPECT_EQ(u"caf\u00E9", Wide(ML_GetStringW(2)));
  EXPECT_EQ(4, ML_GetStringEx(2, nullptr));
  ML_SetString(2, nullptr);
  EXPECT_FALSE(ML_IsSet(2));
  // Slot 2 is unset here and falls back to slot 1000, whose empty text has length 0.
  EXPECT_EQ(0, [] { const char* t; ML_GetStringEx(1000, &t); return ML_GetStringEx(2, &t); }());
  ML_SetString(1001, "nowhere");
  // Out of range the getter reads the fallback "", which shows that "nowhere" was not stored.
  EXPECT_STREQ("", ML_GetString(1001));
  EXPECT_FALSE(ML_IsSet(1001));
}

TEST_F(Table, WideTextsReadNarrowWithQuestionMarks) {
  Load(u"#1:\n#ENG \u0416a\u00FF\n");
  EXPECT_STREQ("?a\xFF", ML_GetString(1));
  EXPECT_EQ(u"\u0416a\u00FF", Wide(ML_GetStringW(1)));
}

// Slot 5 is unset and takes 7 from the fallback, but 1001 gives no number although ML_GetString
// would read the fallback there. Slot 4 is set to an empty text, so it fails without falling back.
// The trailing space in "12 " is refused.
TEST_F(Table, GetNumber) {
  ML_SetString(1, "0x1F");
  ML_SetString(2, "12 ");
  ML_SetString(3, "-42");
  ML_SetString(4, "");
  ML_SetString(1000, "7");
  const struct {
    unsigned slot;
    bool ok;
    int32_t value;
  } cases[] = {{1, true, 31}, {2, false, 0}, {3, true, -42}, {4, false, 0}, {5, true, 7}, {1000, true, 7}, {1001, false, 0}};
  for (const auto& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(c.ok, ML_GetNumber(c.slot, &value)) << c.slot;
    EXPECT_EQ(c.ok ? c.value : 12345, value) << c.slot;  // untouched on failure
  }
}

TEST_F(Table, AfterLoadingAnEmptyFileNoSlotIsANumber) {
  const ML_Definition nothing = {"ENG", "Empty.txt"};
  EXPECT_FALSE(ML_Load(&nothing));  // no reader set: the table is still emptied and reset
  Load(u"");
  for (unsigned slot = 0; slot <= 1000; ++slot) {
    int32_t value = 0;
    EXPECT_STREQ("", ML_GetString(slot));
    EXPECT_FALSE(ML_GetNumber(slot, &value));
  }
}

TEST_F(Table, FreeUnsetsEverySlot) {
  // Steps of 100 reach both ends of the table, 0 and 1000. The fallback is freed too, so the
  // getter below returns null.
  for (unsigned slot = 0; slot <= 1000; slot += 100) ML_SetString(slot, "x");
  ML_Free();
  for (unsigned slot = 0; slot <= 1000; ++slot) EXPECT_FALSE(ML_IsSet(slot));
  EXPECT_EQ(nullptr, ML_GetString(0));
}

// A result of 1 or 0 lets the text be formatted, so %% still becomes one percent sign. With -1,
// the format would read something other than one int, and the text is shown unchanged.
TEST_F(Table, FormatSlotAcceptsOnlyOneIntConversion) {
  const struct {
    std::u16string format;
    int conversions;  // what ML_CheckIntFormat says
    std::u16string shown;
  } cases[] = {
      {u"Need %d MB.", 1, u"Need 2000 MB."},
      {u"100%% of %6i", 1, u"100% of   2000"},
      {u"hex %#x", 1, u"hex 0x7d0"},
      {u"no number 100%%", 0, u"no number 100%"},
      {u"%s", -1, u"%s"},
      {u"%d%d", -1, u"%d%d"},
      {u"%n", 0, u"%n"},  // a letter the formatter does not know is text and reads nothing
      {u"%d %n", 1, u"2000 %n"},
      {u"%*d", -1, u"%*d"},
      {u"%.*d", -1, u"%.*d"},
      {u"%lld", -1, u"%lld"},
      {u"%ld", -1, u"%ld"},
      {u"%zd", -1, u"%zd"},
      {u"%c", -1, u"%c"},
      {u"%ls", -1, u"%ls"},
      {u"%d %s %d %s", -1, u"%d %s %d %s"},
      {u"trailing %", 0, u"trailing %"},
      {u"%5 %s", -1, u"%5 %s"},  // the space ends "%5 " as an unknown letter; "%s" would read
      {u"%5%% %d", 0, u"%%d"},  // "%5%" and "% %" each print a percent sign
      {u"%-08.3d|", 1, u"2000    |"},
      {u"%\u00E9%d", 1, u"%\u00E92000"},
      // A '*' before a letter the formatter does not know reads nothing, like the letter.
      {u"%*8 %*8 %*8 %d", 1, u"%*8 %*8 %*8 2000"},
      {u"%d trailing %*", 1, u"2000 trailing %*"},
      {u"%.*", 0, u"%.*"},
      {u"%99999999999x|%.99999999999z", 1, std::u16string(4093, u' ') + u"7d0|%.99999999999z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.conversions, ML_CheckIntFormat(c.format.c_str())) << Utf8(c.format);
    // Each unit is cut to one byte, so formats in this table must stay below 256.
    std::string narrow(c.format.begin(), c.format.end());
    ML_SetString(ML_SLOT_DISK_SPACE_FORMAT, narrow.c_str());
    // The huge width is limited to 4096: 4093 spaces and the three digits 7d0. With the tail after
    // it the result still fits in 4200 units.
    W_WChar out[4200];
    EXPECT_EQ(static_cast<int>(c.shown.size()), ML_FormatSlotInt(out, 4200, ML_SLOT_DISK_SPACE_FORMAT, 2000))
        << Utf8(c.format);
    EXPECT_EQ(c.shown, std::u16string(out)) << Utf8(c.format);
  }
}

// Eight units hold seven characters and the terminator, so "Need 2000 MB" is cut to "Need 20" and
// -1 reports the cut. A refused format is copied as plain text under the same limit.
TEST_F(Table, FormatSlotNeverWritesPastTheBuffer) {
  ML_SetString(56, "Need %d MB");
  W_WChar out[8];
  EXPECT_EQ(-1, ML_FormatSlotInt(out, 8, 56, 2000));
  EXPECT_EQ(u"Need 20", std::u16string(out));
  ML_SetString(56, "%s and more text");
  EXPECT_EQ(-1, ML_FormatSlotInt(out, 8, 56, 2000));
  EXPECT_EQ(u"%s and ", std::u16string(out));
  // An unset slot without fallback formats as the empty text.
  ML_Free();
  EXPECT_EQ(0, ML_FormatSlotInt(out, 8, 56, 1));
  EXPECT_EQ(u"", std::u16string(out));
}

}  // namespace
