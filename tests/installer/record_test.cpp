// The installation record: which relative names are safe, and how a record reads back.
#include <gtest/gtest.h>

#include <string>

#include "installer/inst_record.h"

namespace {

TEST(InstallRecord, SafeNamesStayBelowTheInstallationDirectory) {
  for (const char* name : {"a", "data\\maps.cbf", "Sound\\Music\\Track1.ogg", ".cfg", "a..b", "con2.txt",
                           "com0", "lpt10", "console", "x\\nulx.txt", "name with blanks.txt"})
    EXPECT_EQ(INST_IsSafeName(name), 1) << name;
  const std::string tooLong(W_MAX_PATH, 'a');
  for (const char* name : {"", "..", ".", "..\\a", "a\\..\\..\\b", "a\\.\\b", "\\a", "a\\", "a\\\\b", "C:a",
                           "C:\\a", "a/b", "a:b", "a.", "a ", "a\\... \\b", "CON", "con.txt", "NUL.tar.gz",
                           "a\\Aux", "COM1", "lpt9.log", "conin$", "PRN .txt", "a\tb", "a|b", "a?", "a*",
                           "a<b", "a>b", "a\"b", tooLong.c_str()})
    EXPECT_EQ(INST_IsSafeName(name), 0) << name;
}

TEST(InstallRecord, ParsesWhatItCanAndPassesOverTheRest) {
  const std::string text =
      "KVINST 1\r\nR\r\nD data\r\nF data\\maps.cbf\nF ..\\outside.txt\r\nX what\r\nD \r\nF C:\\x\r\n"
      "F uninstall.exe";
  INST_Record record;
  ASSERT_TRUE(INST_ParseRecord(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &record));
  EXPECT_TRUE(record.rootMade);
  EXPECT_EQ(record.dirs, std::vector<std::string>{"data"});
  EXPECT_EQ(record.files, (std::vector<std::string>{"data\\maps.cbf", "uninstall.exe"}));

  const std::string embeddedNul("KVINST 1\nF a\0b\n", 15);
  ASSERT_TRUE(INST_ParseRecord(reinterpret_cast<const uint8_t*>(embeddedNul.data()), embeddedNul.size(), &record));
  EXPECT_TRUE(record.files.empty());
  for (const std::string& bad : {std::string(), std::string("F a\r\n"), std::string("KVINST 2\nF a\n")}) {
    EXPECT_FALSE(INST_ParseRecord(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &record)) << bad;
    EXPECT_TRUE(record.files.empty());
  }
}

}  // namespace
