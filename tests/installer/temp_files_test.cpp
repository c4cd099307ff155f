// Temporary files: copies out of the archives into the temporary directory, and the list that
// deletes them at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "bigfile/writer/bf_writer.h"
#include "installer/inst_temp.h"
#include "kv_test_support.h"
#include "platform/w_file.h"
#include "platform/w_system.h"

namespace {

class TempFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = kvtest::MakeScratchDir("inst");
    ASSERT_FALSE(scratch_.empty());
    kvtest::SetEnv("KV_MACHINE", scratch_ + "/machine");
    const BF_Config config{"*.cbf", nullptr, nullptr, 1, 1, 0, 0, 0, nullptr};
    ASSERT_EQ(BF_Init(&config), 1);
    ASSERT_TRUE(INST_CreateTempFileList());
  }
  void TearDown() override {
    INST_FreeTempFileList();
    BF_Exit();
    kvtest::UnsetEnv("KV_MACHINE");
    kvtest::RemoveTree(scratch_);
  }
  static bool Exists(const std::string& path) { return W_GetFileAttributes(path.c_str()) != W_INVALID_ATTRIBUTES; }
  static std::string Content(const std::string& path) {
    const W_Handle file = W_FileOpen(path.c_str(), W_ACCESS_READ, 0);
    std::string out;
    char buffer[4096];
    uint32_t got = 0;
    while (file && W_FileRead(file, buffer, sizeof buffer, &got) == W_OK && got) out.append(buffer, got);
    if (file) W_FileClose(file);
    return out;
  }
  std::string scratch_;
};

TEST_F(TempFiles, CopiesAnArchivedFileAndDeletesItWithTheList) {
  std::string big;
  for (int i = 0; i < 30000; ++i) big += "row " + std::to_string(i) + "\n";  // several 64 KB pieces
  BFW_MemorySink sink;
  BFW_ArchiveWriter writer(&sink, BFW_Options{});
  ASSERT_EQ(writer.Begin(), W_OK);
  BFW_FileInfo info;
  info.name = "Extras\\tool.exe";
  ASSERT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>(big.data()), big.size()), W_OK);
  ASSERT_EQ(writer.Finish(), W_OK);
  kvtest::WriteFile(scratch_ + "/disk.cbf", std::string(sink.bytes.begin(), sink.bytes.end()));
  char archive[W_MAX_PATH];
  ASSERT_GT(W_GetFullPath(archive, sizeof archive, (scratch_ + "/disk.cbf").c_str()), 0);
  ASSERT_EQ(BF_LoadArchive(archive, BF_MOUNT_NORMAL), 0);

  char copy[W_MAX_PATH];
  ASSERT_EQ(INST_CopyToTemp("Extras\\tool.exe", copy, sizeof copy), 1);
  char temp[W_MAX_PATH];
  ASSERT_GT(W_GetTempPath(temp, sizeof temp), 0);
  EXPECT_EQ(std::string(copy), std::string(temp) + "tool.exe");
  EXPECT_EQ(Content(copy), big);
  EXPECT_EQ(INST_CopyToTemp("Extras\\missing.exe", copy + 0, 0), 0);
  EXPECT_EQ(INST_CopyToTemp("Extras\\missing.exe", copy, sizeof copy), 0);

  // Registered twice: two elements; the second deletion finds nothing and is harmless.
  const std::string path = std::string(temp) + "tool.exe";
  EXPECT_EQ(INST_AddTempFile(path.c_str()), 1);
  EXPECT_EQ(INST_AddTempFile(path.c_str()), 1);
  uint32_t count = 0;
  ASSERT_EQ(W_ListCount(INST_TempFileList(), &count), W_OK);
  EXPECT_EQ(count, 2u);
  uintptr_t key = 0, data = 0;
  ASSERT_EQ(W_ListGet(INST_TempFileList(), 1, &key, &data), W_OK);
  EXPECT_EQ(key, 2u);
  W_ListRelease(INST_TempFileList(), key);
  EXPECT_TRUE(Exists(path));
  INST_FreeTempFileList();
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(INST_AddTempFile(path.c_str()), 0);  // no list any more
}

}  // namespace
