// The file format: encodings, line ends, comments, commands, defines, escapes, numbers and the
// error messages with their line numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "textdb/ml_text.h"
#include "textdb_test_support.h"

using namespace mltest;

namespace {

// One case describes the whole table below 1000 after the load: a slot missing from slots must be
// unset, so a text that lands in a wrong slot fails the case too. Slot 1000 is kept apart in
// fallback because the test presets it to "".
struct FileCase {
  const char* name;
  std::u16string text;                  // LF line ends
  std::map<unsigned, std::u16string> slots;  // every slot below 1000 that must be set, and its text
  std::u16string error;                 // the message of a failed load, empty for success
  std::u16string fallback = u"";        // slot 1000 afterwards
};

// The texts must stay below unit 256, since each case is also written as an 8-bit file. Line
// numbers in the messages count LF line ends and have to come out the same with CR LF. A message
// quotes a command word as upper-cased, so #0x10: is reported as "0X10", while the stray word
// Hello keeps its spelling.
const FileCase kCases[] = {
    {"text into the current slot", u"#12:\n#ENG Hello\n", {{12, u"Hello"}}, u""},
    {"command word is upper-cased; other languages pass",
     u"#1:\n#eng Hello\n#GER Hallo\n#ENGHello\n#2:\n#Eng  spaced  out \t\n", {{1, u"Hello"}, {2, u"spaced  out"}}, u""},
    {"a second text replaces the first", u"#12:\n#ENG first\n#ENG second\n", {{12, u"second"}}, u""},
    {"an empty text is set", u"#3:\n#ENG\n#4:\n#ENG   \t\n", {{3, u""}, {4, u""}}, u""},
    {"words after a slot command are ignored", u"#7: anything here\n#ENG t\n", {{7, u"t"}}, u""},
    {"slot commands are decimal", u"#16:\n#ENG a\n#0x10:\n#ENG b\n", {{16, u"a"}}, u"\"0X10\" is not number. (line 3)"},
    {"a minus alone reads as 0", u"#-:\n#ENG zero\n", {{0, u"zero"}}, u""},
    {"slot 1000 is an ordinary slot", u"#1000:\n#ENG fb\n", {}, u"", u"fb"},
    {"define and reference", u"#DEFINE NAME World\n#1:\n#ENG Hello $NAME$!\n", {{1, u"Hello World!"}}, u""},
    {"define names are case-sensitive; the command is not",
     u"#define A x\n#DEFINE a y\n#Define AB $A$$a$\n#1:\n#ENG [$AB$|$a$]\n", {{1, u"[xy|y]"}}, u""},
    {"a second define of a name", u"#define A #12\n#DEFINE A #12\n", {}, u"\"A\" already defined. (line 2)"},
    {"numeric define reads the slot's current text",
     u"#5:\n#ENG Setup\n#DEFINE S #5\n#6:\n#ENG $S$ done\n#5:\n#ENG Other\n#7:\n#ENG $S$\n",
     {{5, u"Other"}, {6, u"Setup done"}, {7, u"Other"}}, u""},
    {"numeric define of an unset slot reads the fallback",
     u"#1000:\n#ENG fb\n#DEFINE U #7\n#DEFINE H #0x1F\n#1:\n#ENG [$U$][$H$]\n", {{1, u"[fb][fb]"}}, u"", u"fb"},
    {"numeric define with 0x", u"#31:\n#ENG v\n#DEFINE H #0x1F\n#1:\n#ENG $H$\n", {{31, u"v"}, {1, u"v"}}, u""},
    {"escapes", u"#1:\n#ENG a\\nb\n#2:\n#ENG C:\\\\Games\n#3:\n#ENG x\\ty\n#4:\n#ENG a\\/\\/b\n#5:\n#ENG end\\\n",
     {{1, u"a\nb"}, {2, u"C:\\Games"}, {3, u"x\\ty"}, {4, u"a//b"}, {5, u"end\\"}}, u""},
    {"escapes in defines are processed when a slot is stored",
     u"#DEFINE E a\\nb\\\\\n#DEFINE F <$E$>\n#1:\n#ENG $F$\n", {{1, u"<a\nb\\>"}}, u""},
    {"a line that ends in a comment is dropped whole",
     u"#1:\n#ENG text /* open\nclose */ #ENG other\n", {{1, u"other"}}, u""},
    {"line and block comments", u"#1: // c\n#ENG a // b\n#2:\n#ENG x/*y*/z\n/* a\n#ENG no\n/* still */#3:\n#ENG w\n",
     {{1, u"a"}, {2, u"xz"}, {3, u"w"}}, u""},
    {"comments are found inside texts", u"#1:\n#ENG http://x\n", {{1, u"http:"}}, u""},
    {"a word that is not a command", u"#1:\n\nHello\n", {}, u"\"Hello\"is not a command (line 3)"},
    {"a lone #", u"  #  x\n", {}, u"\"#\"is not a command (line 1)"},
    {"define without name", u"\n#DEFINE\n", {}, u"Name of define expected. (line 2)"},
    {"define without value", u"#DEFINE A  \t\n", {}, u"Definition is not complette. (line 1)"},
    {"numeric define that does not read", u"#DEFINE A #1x\n", {}, u"Incorrect format of number. (line 1)"},
    {"numeric define with # alone", u"#DEFINE A #\n", {}, u"Incorrect format of number. (line 1)"},
    {"unknown define", u"#1:\n#ENG a $NOPE$ b\n", {}, u"$NOPE$ - unknown define. (line 2)"},
    {"a define cannot refer to itself", u"#DEFINE A x$A$\n", {}, u"$A$ - unknown define. (line 1)"},
    {"defines of a later line are unknown", u"#1:\n#ENG $B$\n#DEFINE B b\n", {}, u"$B$ - unknown define. (line 2)"},
    {"unpaired dollar", u"#1:\n#ENG 100$\n", {}, u"Unpaired $ character. (line 2)"},
    {"unpaired dollar in a define", u"#DEFINE D 5$\n", {}, u"Unpaired $ character. (line 1)"},
    {"slots stored before an error stay", u"#1:\n#ENG ok\n#ENG 100$\n#2:\n#ENG never\n", {{1, u"ok"}},
     u"Unpaired $ character. (line 3)"},
    {"other languages' lines are not expanded", u"#1:\n#GER 100$ $X$\n#ENG fine\n", {{1, u"fine"}}, u""},
    {"text before any slot command", u"// header\n#ENG a\n", {}, u"Text without a slot number before it. (line 2)"},
    {"slot above 1000", u"#1001:\n#ENG a\n", {}, u"Slot 1001 is outside 0-1000. (line 2)"},
    {"negative slot", u"#-1:\n#ENG a\n", {}, u"Slot -1 is outside 0-1000. (line 2)"},
    {"a file of line ends only", u"\n\n", {}, u""},
};

// Compares the set state and the text apart, because a getter alone cannot tell an unset slot from
// one that holds the fallback's text.
void ExpectTable(const FileCase& c, const std::string& where) {
  for (unsigned slot = 0; slot < ML_SLOT_FALLBACK; ++slot) {
    const auto it = c.slots.find(slot);
    EXPECT_EQ(it != c.slots.end(), ML_IsSet(slot)) << where << ", slot " << slot;
    if (it != c.slots.end()) {
      // Wide turns a null into "<null>", so a missing text shows up as a failed comparison instead
      // of a crash.
      EXPECT_EQ(it->second, Wide(ML_GetStringW(slot))) << where << ", slot " << slot;
    }
  }
  EXPECT_EQ(c.fallback, Wide(ML_GetStringW(ML_SLOT_FALLBACK))) << where;
}

class Loader : public TextDbTest {};

TEST_F(Loader, EveryCaseLoadsTheSameInEveryEncodingAndLineEnd) {
  for (const FileCase& c : kCases) {
    for (Encoding e : kAllEncodings) {
      const std::string where = std::string(c.name) + " [" + EncodingName(e) + "]";
      // SetUp runs once for the whole test, so the table is put back by hand before each load. A
      // load adds to what is there: without this, slots of the previous case would count as set,
      // and an "fb" in slot 1000 would carry over.
      ML_Free();
      ML_SetString(ML_SLOT_FALLBACK, "");
      const Bytes bytes = Encode(c.text, e);
      // An empty expected message doubles as the expected return value: true for success, false
      // for a parse error.
      EXPECT_EQ(c.error.empty(), ML_iLoadBuffer(bytes.data(), bytes.size(), "ENG")) << where;
      if (!c.error.empty()) {
        EXPECT_EQ(c.error, Wide(ML_GetErrorText())) << where;
      }
      // Checked after failed loads as well, because lines before the bad one have already been
      // stored.
      ExpectTable(c, where);
    }
  }
}

TEST_F(Loader, ParseErrorsShowOneBoxWithTheMessageAndLine) {
  const Bytes bytes = Narrow("#1:\r\n#ENG ok\r\n\r\nHello there\r\n#2:\r\n");
  EXPECT_FALSE(ML_iLoadBuffer(bytes.data(), bytes.size(), "ENG"));
  // The log holds caption, tab, text and line end for each box, so comparing the whole string also
  // proves that there was just one.
  const std::string box = "Error loading multi-language database\t\"Hello\"is not a command (line 4)\n";
  EXPECT_EQ(box, Messages());
  EXPECT_STREQ("ok", ML_GetString(1));
  const Bytes good = Narrow("#1:\n#ENG ok\n");
  EXPECT_TRUE(ML_iLoadBuffer(good.data(), good.size(), "ENG"));
  EXPECT_EQ(box, Messages());  // a good load shows nothing
}

// The loads share one table without emptying it, so each successful one writes to slots of its own
// (1, 2, 3, then 5 and 6). A new step needs an unused slot, or an earlier text could satisfy its
// check.
TEST_F(Loader, EncodingDetection) {
  // 8-bit: every byte is the unit of the same value.
  const Bytes latin = Narrow("#1:\n#ENG caf\xE9 \x8A!");
  // The file has 16 bytes, an even size, so it is the lack of zero high bytes that keeps it 8-bit.
  // Its last line has no line end and is still read.
  EXPECT_TRUE(ML_iLoadBuffer(latin.data(), latin.size(), "ENG"));
  EXPECT_EQ(u"caf\u00E9 \u008A!", Wide(ML_GetStringW(1)));
  EXPECT_STREQ("caf\xE9 \x8A!", ML_GetString(1));

  // UTF-16LE with a mark, laid out byte by byte: "\xFEFF#2:\r\n#ENG \x0416\x00E9".
  const Bytes utf16 = {0xFF, 0xFE, '#', 0, '2', 0, ':', 0, '\r', 0, '\n', 0, '#', 0, 'E', 0,
                       'N',  0,    'G', 0, ' ', 0, 0x16, 0x04, 0xE9, 0x00};
  EXPECT_TRUE(ML_iLoadBuffer(utf16.data(), utf16.size(), "ENG"));
  EXPECT_EQ(u"\u0416\u00E9", Wide(ML_GetStringW(2)));
  // Narrow reading keeps units up to 255 by value, so 0x00E9 becomes \xE9, and puts '?' for
  // 0x0416.
  EXPECT_STREQ("?\xE9", ML_GetString(2));

  // CR and LF read as one 16-bit unit (0x0A0D) end a line too.
  const Bytes joined = {'#', 0, '3', 0, ':', 0, 0x0D, 0x0A, '#', 0, 'E', 0, 'N', 0, 'G', 0, ' ', 0, 'x', 0};
  EXPECT_TRUE(ML_iLoadBuffer(joined.data(), joined.size(), "ENG"));
  EXPECT_EQ(u"x", Wide(ML_GetStringW(3)));

  // A byte-order mark alone does not make a file UTF-16: no unit of this even-sized file has a
  // zero high byte, so it is 8-bit and its first line is the two bytes of the mark.
  const Bytes markOnly = Narrow("\xFF\xFE\n#4:\n#ENG xy");
  // With an odd size the file would be 8-bit for that reason alone, and the case would say nothing
  // about the mark.
  ASSERT_EQ(0u, markOnly.size() % 2);
  EXPECT_FALSE(ML_iLoadBuffer(markOnly.data(), markOnly.size(), "ENG"));
  EXPECT_EQ(u"\"\u00FF\u00FE\"is not a command (line 1)", Wide(ML_GetErrorText()));
  const Bytes markAlone = {0xFF, 0xFE};
  EXPECT_FALSE(ML_iLoadBuffer(markAlone.data(), markAlone.size(), "ENG"));
  EXPECT_EQ(u"\"\u00FF\u00FE\"is not a command (line 1)", Wide(ML_GetErrorText()));
  EXPECT_TRUE(ML_iLoadBuffer(nullptr, 0, "ENG"));  // an empty file is a success

  // An odd size is 8-bit even with zero bytes in it; a zero unit cuts its line only.
  const Bytes zeros = Narrow(std::string("#5:\n#ENG a\0b\n#6:\n#ENG c", 23));
  // The count 23 is given because the literal holds a zero, at which a plain std::string
  // constructor would stop. The lines take 4 + 9 + 4 + 6 bytes, which makes the size odd.
  ASSERT_EQ(1u, zeros.size() % 2);
  EXPECT_TRUE(ML_iLoadBuffer(zeros.data(), zeros.size(), "ENG"));
  // The b after the zero is lost, but the next line is found as usual, so slot 6 is still filled.
  EXPECT_EQ(u"a", Wide(ML_GetStringW(5)));
  EXPECT_EQ(u"c", Wide(ML_GetStringW(6)));
}

// The second load goes over the first without ML_Free: the French text simply replaces the German
// one in slot 1.
TEST_F(Loader, LanguageNameSelectsTheLines) {
  const Bytes bytes = Narrow("#1:\n#ENG Hello\n#GER Hallo\n#FRA Bonjour\n");
  EXPECT_TRUE(ML_iLoadBuffer(bytes.data(), bytes.size(), "GER"));
  EXPECT_EQ(u"Hallo", Wide(ML_GetStringW(1)));
  EXPECT_TRUE(ML_iLoadBuffer(bytes.data(), bytes.size(), "FRA"));
  EXPECT_EQ(u"Bonjour", Wide(ML_GetStringW(1)));
  // The word is upper-cased, the language name is not: a lower-case name matches nothing.
  ML_Free();
  // A file without a line for the language still loads with success. The table was emptied just
  // before, so Bonjour cannot be taken for a match.
  EXPECT_TRUE(ML_iLoadBuffer(bytes.data(), bytes.size(), "ger"));
  EXPECT_FALSE(ML_IsSet(1));
}

// The count is taken after defines are expanded but before escapes shrink the text. Here a,
// backslash, n, b and 1234 make 8 units, while the stored text has only 7 characters. Callers must
// not use the returned length as the length of the string.
TEST_F(Loader, StoredLengthIsCountedBeforeEscapes) {
  const Bytes bytes = Narrow("#DEFINE D 1234\n#9:\n#ENG a\\nb$D$\n");
  EXPECT_TRUE(ML_iLoadBuffer(bytes.data(), bytes.size(), "ENG"));
  const char* text = nullptr;
  EXPECT_EQ(8, ML_GetStringEx(9, &text));
  EXPECT_STREQ("a\nb1234", text);
}

// The text is parsed in place, so the caller must pass writable memory with one more unit than the
// count. Here the count is 15 and the X at index 15 becomes the terminator.
TEST_F(Loader, ParseDefinitionWritesIntoTheGivenText) {
  std::u16string text = u"#4:\n#ENG direct";
  text.push_back(u'X');  // the unit after the count is overwritten by the terminator
  EXPECT_TRUE(ML_ParseDefinition(text.data(), static_cast<int>(text.size()) - 1, u"ENG"));
  EXPECT_EQ(u"direct", Wide(ML_GetStringW(4)));
  EXPECT_EQ(0, text.back());
}

// Only n, backslash and slash form escapes; before other letters, or at the end, the backslash
// stays. A pair is consumed as a whole: two backslashes and an n give one backslash and an n, not
// a line end.
TEST(Unescape, Table) {
  const struct {
    std::u16string in, out;
  } cases[] = {{u"a\\nb", u"a\nb"},    {u"\\\\\\\\", u"\\\\"}, {u"\\/\\/", u"//"}, {u"\\t\\x", u"\\t\\x"},
               {u"end\\", u"end\\"}, {u"\\", u"\\"},         {u"", u""},        {u"\\\\n", u"\\n"}};
  for (const auto& c : cases) {
    std::u16string buffer = c.in;
    // Source and target are the same buffer, which works because an escape gets shorter and the
    // text never grows. The return value is the new length without the terminator.
    EXPECT_EQ(static_cast<int>(c.out.size()), ML_Unescape(buffer.data(), buffer.data())) << Utf8(c.in);
    // Reading through c_str() stops at the first zero, so this also proves that the terminator was
    // moved to the new end.
    EXPECT_EQ(c.out, std::u16string(buffer.c_str())) << Utf8(c.in);
  }
}

// The named-file path: open, size, read and close through the reader the program sets.
struct FakeFiles {
  static inline std::map<std::string, std::string> files;
  // Holds a copy of the contents for each handle not yet closed; TearDown uses it to find handles
  // that were left open.
  static inline std::map<W_Handle, std::string> open;
  // Starts at 1 because Open returns 0 for failure. It is not reset between tests, so an old
  // handle cannot match a new file.
  static inline W_Handle next = 1;
  // Number of bytes that Read holds back, to imitate a read that ends early.
  static inline uint32_t shortBy = 0;
  static W_Handle Open(const char* name) {
    if (!files.count(name)) return 0;
    open[next] = files[name];
    return next++;
  }
  static uint64_t Size(W_Handle h) { return open.count(h) ? open[h].size() : ~uint64_t(0); }
  // There is no file position: each call starts at the first byte, so the fake suits only a reader
  // that takes the whole file in one call.
  static uint32_t Read(W_Handle h, void* dst, uint32_t bytes) {
    const std::string& data = open[h];
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(bytes, data.size()));
    // The count is unsigned, so a shortBy larger than n would wrap to a huge copy without this
    // test.
    n = n > shortBy ? n - shortBy : 0;
    std::memcpy(dst, data.data(), n);
    return n;
  }
  static void Close(W_Handle h) { open.erase(h); }
};
const ML_FileAccess kFakeAccess = {FakeFiles::Open, FakeFiles::Size, FakeFiles::Read, FakeFiles::Close};

class LoadFiles : public TextDbTest {
 protected:
  void SetUp() override {
    TextDbTest::SetUp();
    FakeFiles::files = {{"Data.txt", "#1:\n#ENG One\n#2:\n#ENG Two\n#GER Zwei\n#1000:\n#ENG ?\n"},
                        {"Languages\\GER.txt", "#2:\n#GER Zwei\n#3:\n#GER Drei\n"},
                        {"Broken.txt", "#2:\n#GER Neu\n#GER $X$\n#3:\n#GER nie\n"}};
    FakeFiles::shortBy = 0;
    ML_SetFileAccess(&kFakeAccess);
  }
  void TearDown() override {
    // The reader is global to the program. Left in place, it would also serve later tests, some of
    // which count on having none.
    ML_SetFileAccess(nullptr);
    // Covers failed loads too: a path that returns early without Close leaves its entry here.
    EXPECT_TRUE(FakeFiles::open.empty()) << "a file was left open";
    TextDbTest::TearDown();
  }
};

// Each slot shows another source: 1 comes from the base only, 2 is Two replaced by Zwei, 3 exists
// only in the German file, and 4 is in neither, so it reads "?" from slot 1000.
TEST_F(LoadFiles, BaseThenLanguageOnTop) {
  ML_SetString(500, "left over");
  const ML_Definition base = {"ENG", "Data.txt"}, german = {"GER", "Languages\\GER.txt"};
  EXPECT_TRUE(ML_Load(&base));
  EXPECT_FALSE(ML_IsSet(500));  // ML_Load empties the table
  EXPECT_TRUE(ML_LoadLanguage(&german));
  EXPECT_STREQ("One", ML_GetString(1));
  EXPECT_STREQ("Zwei", ML_GetString(2));
  EXPECT_STREQ("Drei", ML_GetString(3));
  EXPECT_STREQ("?", ML_GetString(4));
  EXPECT_EQ("", Messages());
}

// Three ways to fail before parsing: an unknown name, a short read and no reader at all. Unlike
// parse errors, they are reported by the return value alone.
TEST_F(LoadFiles, FailuresToReadShowNothingAndChangeNothing) {
  const ML_Definition base = {"ENG", "Data.txt"};
  EXPECT_TRUE(ML_Load(&base));
  EXPECT_FALSE(ML_LoadDefinition("Missing.txt", "GER"));
  // One byte less than Size announced is enough to refuse the file. Had it been parsed, slot 2
  // would read Zwei and slot 3 would be set. The value stays 1, but the later loads fail before
  // they read.
  FakeFiles::shortBy = 1;
  EXPECT_FALSE(ML_LoadDefinition("Languages\\GER.txt", "GER"));
  EXPECT_STREQ("Two", ML_GetString(2));
  EXPECT_FALSE(ML_IsSet(3));
  ML_SetFileAccess(nullptr);
  EXPECT_FALSE(ML_LoadDefinition("Data.txt", "ENG"));
  EXPECT_EQ("", Messages());
  // ML_Load of a missing file still leaves an empty table with the empty fallback.
  ML_SetFileAccess(&kFakeAccess);
  const ML_Definition missing = {"ENG", "Missing.txt"};
  EXPECT_FALSE(ML_Load(&missing));
  EXPECT_FALSE(ML_IsSet(1));
  // The "?" that Data.txt put in slot 1000 is gone as well, so the unset slot reads the empty text
  // and not null.
  EXPECT_STREQ("", ML_GetString(1));
}

TEST_F(LoadFiles, AParseErrorKeepsWhatWasStoredBeforeIt) {
  const ML_Definition base = {"ENG", "Data.txt"}, broken = {"GER", "Broken.txt"};
  EXPECT_TRUE(ML_Load(&base));
  EXPECT_FALSE(ML_LoadLanguage(&broken));
  EXPECT_STREQ("Neu", ML_GetString(2));
  EXPECT_FALSE(ML_IsSet(3));
  EXPECT_EQ("Error loading multi-language database\t$X$ - unknown define. (line 3)\n", Messages());
}

}  // namespace
