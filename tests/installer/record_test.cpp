// The installation record: which relative names are safe, and how a record reads back.
#include <gtest/gtest.h>

#include <string>

#include "installer/inst_record.h"

namespace {

// The accepted names sit just beside refused ones: "com0" and "lpt10" fall outside the device
// numbers, "con2.txt" and "console" only begin like a device, and "a..b" has dots inside a
// component rather than as one.
TEST(InstallRecord, SafeNamesStayBelowTheInstallationDirectory) {
  for (const char* name : {"a", "data\\maps.cbf", "Sound\\Music\\Track1.ogg", ".cfg", "a..b", "con2.txt",
                           "com0", "lpt10", "console", "x\\nulx.txt", "name with blanks.txt"})
    EXPECT_EQ(INST_IsSafeName(name), 1) << name;
  // W_MAX_PATH characters leave no room for the terminating NUL in a buffer of W_MAX_PATH, so this
  // length is already refused.
  const std::string tooLong(W_MAX_PATH, 'a');
  // Each component is judged by itself: a device name is refused in either letter case, below a
  // directory and with extensions after it, and so is a component that ends in a dot or a blank.
  for (const char* name : {"", "..", ".", "..\\a", "a\\..\\..\\b", "a\\.\\b", "\\a", "a\\", "a\\\\b", "C:a",
                           "C:\\a", "a/b", "a:b", "a.", "a ", "a\\... \\b", "CON", "con.txt", "NUL.tar.gz",
                           "a\\Aux", "COM1", "lpt9.log", "conin$", "PRN .txt", "a\tb", "a|b", "a?", "a*",
                           "a<b", "a>b", "a\"b", tooLong.c_str()})
    EXPECT_EQ(INST_IsSafeName(name), 0) << name;
}

TEST(InstallRecord, ParsesWhatItCanAndPassesOverTheRest) {
  // Line ends are mixed and the last line has none, yet "uninstall.exe" must still be read. The
  // unsafe, unknown and empty entries are skipped without failing the parse.
  const std::string text =
      "KVINST 1\r\nR\r\nD data\r\nF data\\maps.cbf\nF ..\\outside.txt\r\nX what\r\nD \r\nF C:\\x\r\n"
      "F uninstall.exe";
  INST_Record record;
  ASSERT_TRUE(INST_ParseRecord(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &record));
  EXPECT_TRUE(record.rootMade);
  EXPECT_EQ(record.dirs, std::vector<std::string>{"data"});
  EXPECT_EQ(record.files, (std::vector<std::string>{"data\\maps.cbf", "uninstall.exe"}));

  // The explicit length of 15 keeps the NUL and what follows it; built from the pointer alone, the
  // string would stop after "F a" and hold an acceptable name.
  const std::string embeddedNul("KVINST 1\nF a\0b\n", 15);
  // The record still holds the files of the first parse, so an empty list also shows that parsing
  // starts afresh.
  ASSERT_TRUE(INST_ParseRecord(reinterpret_cast<const uint8_t*>(embeddedNul.data()), embeddedNul.size(), &record));
  EXPECT_TRUE(record.files.empty());
  for (const std::string& bad : {std::string(), std::string("F a\r\n"), std::string("KVINST 2\nF a\n")}) {
    EXPECT_FALSE(INST_ParseRecord(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &record)) << bad;
    EXPECT_TRUE(record.files.empty());
  }
}

// Version 2 keeps the first line, so that the readers of version 1 read it: what they know reads
// the same with and without the new lines, which they pass over.
TEST(InstallRecord, VersionTwoReadsAsVersionOneDidWithItsSumsOnTop) {
  // A C line carries disk, size, eight hex digits of checksum and name. The later ones each break
  // one part: an unsafe name, disk 100, a non-hex digit, nine digits, a size that is no number, a
  // missing or empty name.
  const std::string lines[] = {"KVINST 1", "V 2", "R", "D data", "F data\\maps.cbf", "C 2 5 0a1b2c3d data\\maps.cbf",
                               "F Korvanta.exe", "C 1 1234 ffffffff Korvanta.exe", "C 1 99 00000001 KORVANTA.EXE",
                               "C 1 7 00000002 ..\\outside.txt", "C 100 7 00000002 a.txt", "C 1 7 0000000g a.txt",
                               "C 1 7 000000001 a.txt", "C 1 x 00000002 a.txt", "C 1 7 00000002", "C 1 7 00000002 ",
                               "E"};
  std::string v2, v1;
  for (const std::string& line : lines) {
    v2 += line + "\r\n";
    if (line == "KVINST 1" || (line[0] != 'V' && line[0] != 'C' && line[0] != 'E')) v1 += line + "\r\n";
  }
  INST_Record read2, read1;
  ASSERT_TRUE(INST_ParseRecord(reinterpret_cast<const uint8_t*>(v2.data()), v2.size(), &read2));
  ASSERT_TRUE(INST_ParseRecord(reinterpret_cast<const uint8_t*>(v1.data()), v1.size(), &read1));
  EXPECT_EQ(read2.rootMade, read1.rootMade);
  EXPECT_EQ(read2.dirs, read1.dirs);
  EXPECT_EQ(read2.files, read1.files);
  EXPECT_EQ(read1.version, 1);
  EXPECT_FALSE(read1.ended);
  EXPECT_TRUE(read1.sums.empty());

  EXPECT_EQ(read2.version, 2);
  EXPECT_TRUE(read2.ended);
  // Three C lines are well formed, but two name the same file in different case and share one
  // entry.
  ASSERT_EQ(read2.sums.size(), 2u);  // every malformed line passed over
  const INST_FileSum* maps = INST_FindSum(read2, "DATA\\Maps.CBF");
  ASSERT_NE(maps, nullptr);
  EXPECT_EQ(maps->name, "data\\maps.cbf");
  EXPECT_EQ(maps->disk, 2);
  EXPECT_EQ(maps->size, 5u);
  EXPECT_EQ(maps->crc, 0x0a1b2c3du);
  // The last line for a name holds, whatever its letter case.
  const INST_FileSum* game = INST_FindSum(read2, "korvanta.exe");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->size, 99u);
  EXPECT_EQ(game->crc, 1u);
  // Only malformed C lines name a.txt, so no sum may exist for it.
  EXPECT_EQ(INST_FindSum(read2, "a.txt"), nullptr);
}

}  // namespace
