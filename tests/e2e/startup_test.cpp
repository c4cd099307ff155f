// The setup program's start-up as a user meets it: started from a distribution folder that
// holds its data archive, on a clean machine, with message boxes written to a log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bigfile/writer/bf_writer.h"
#include "kv_test_support.h"
#include "tests/e2e/program_folder.h"
#include "platform/w_file.h"
#include "platform/w_system.h"

namespace {

const char kData[] =
    "#1000:\n#ENG ???\n"
    "#421:\n#ENG 3\n";

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Make("e2e"));
    scratch_ = folder_.scratch;
    program_ = folder_.program;
  }
  void TearDown() override { folder_.Remove(); }
  // setup.cbf beside the program, holding Data.txt with the given text.
  void PackData(const std::string& data) {
    BFW_MemorySink sink;
    BFW_ArchiveWriter writer(&sink, BFW_Options{});
    ASSERT_EQ(writer.Begin(), W_OK);
    BFW_FileInfo info;
    info.name = "Data.txt";
    ASSERT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>(data.data()), data.size()), W_OK);
    ASSERT_EQ(writer.Finish(), W_OK);
    kvtest::WriteFile(scratch_ + "/setup.cbf", std::string(sink.bytes.begin(), sink.bytes.end()));
  }
  int Run() { return kvtest::ExitCodeOf(kvtest::RunProcess(program_, {})); }
  std::string Messages() const { return folder_.Messages(); }
  // Where the program puts its copy of the data archive.
  static std::string TempCopy() {
    char temp[W_MAX_PATH];
    EXPECT_GT(W_GetTempPath(temp, sizeof temp), 0);
    return std::string(temp) + "setup.cbf";
  }

  e2etest::ProgramFolder folder_;
  std::string scratch_;
  std::string program_;
};

TEST_F(Startup, NoLanguageFileEndsStartUpAndDeletesTheTemporaryCopy) {
  PackData(kData);
  EXPECT_EQ(Run(), kvtest::ExitCodeOf(-1));
  EXPECT_EQ(Messages(), "Critical error\tNo language definition file found.\n");
  EXPECT_EQ(W_GetFileAttributes(TempCopy().c_str()), W_INVALID_ATTRIBUTES);
}

TEST_F(Startup, MissingDataArchiveIsFatal) {
  EXPECT_EQ(Run(), kvtest::ExitCodeOf(-1));
  EXPECT_EQ(Messages(), "Fatal error\tCannot load installer data file (setup.cbf)\n");
}

TEST_F(Startup, DamagedDataArchiveIsFatal) {
  kvtest::WriteFile(scratch_ + "/setup.cbf", "BIGF but nothing more");
  EXPECT_EQ(Run(), kvtest::ExitCodeOf(-1));
  EXPECT_EQ(Messages(), "Fatal error\tCannot load installer data file (setup.cbf)\n");
  EXPECT_EQ(W_GetFileAttributes(TempCopy().c_str()), W_INVALID_ATTRIBUTES);
}

TEST_F(Startup, NoVersionLineIsAnInternalError) {
  PackData("#1000:\n#ENG ???\n#420:\n#ENG 3\n");
  EXPECT_EQ(Run(), kvtest::ExitCodeOf(-1));
  EXPECT_EQ(Messages(), "Internal error\tCannot detect main version line (421)\n");
  EXPECT_EQ(W_GetFileAttributes(TempCopy().c_str()), W_INVALID_ATTRIBUTES);
}

}  // namespace
