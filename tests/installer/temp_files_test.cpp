// Temporary files: copies out of the archives into the temporary directory, and the list that
// deletes them at the end.
#include <string>
#include <vector>

#include "inst_fixture.h"
#include "platform/w_registry.h"
#include "tests/bigfile/bf_fixture.h"

namespace {

using TempFiles = InstallerTest;

TEST_F(TempFiles, CopiesAnArchivedFileAndDeletesItWithTheList) {
  std::string big;
  for (int i = 0; i < 30000; ++i) big += "row " + std::to_string(i) + "\n";  // several 64 KB pieces
  const std::string name = mark_ + ".exe";
  MountArchive({{"Extras\\" + name, big}});

  char copy[W_MAX_PATH];
  ASSERT_EQ(INST_CopyToTemp(("Extras\\" + name).c_str(), copy, sizeof copy), 1);
  EXPECT_EQ(std::string(copy), temp_ + name);
  EXPECT_EQ(Content(copy), big);
  EXPECT_EQ(INST_CopyToTemp("Extras\\missing.exe", copy + 0, 0), 0);
  EXPECT_EQ(INST_CopyToTemp("Extras\\missing.exe", copy, sizeof copy), 0);

  // Registered twice: two elements; the second deletion finds nothing and is harmless.
  const std::string path = temp_ + name;
  EXPECT_EQ(INST_AddTempFile(path.c_str()), 1);
  EXPECT_EQ(INST_AddTempFile(path.c_str()), 1);
  EXPECT_EQ(TempFileCount(), 2u);
  uintptr_t key = 0, data = 0;
  ASSERT_EQ(W_ListGet(INST_TempFileList(), 1, &key, &data), W_OK);
  EXPECT_EQ(key, 2u);
  W_ListRelease(INST_TempFileList(), key);
  EXPECT_TRUE(Exists(path));
  INST_FreeTempFileList();
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(INST_AddTempFile(path.c_str()), 0);  // no list any more
}

// Both backends play the NT family, so every registered copy is also left to the system to delete
// at the next restart, in the value where the system keeps those requests.
TEST_F(TempFiles, RegisteredCopiesAreDeletedAtTheNextRestartToo) {
  W_VersionInfo version{};
  ASSERT_EQ(W_GetVersion(&version), W_OK);
  ASSERT_GE(version.platformId, W_PLATFORM_NT);
  const std::string path = temp_ + mark_ + ".tmp";
  ASSERT_EQ(INST_AddTempFile(path.c_str()), 1);
  const W_Handle key = W_RegOpenKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
  ASSERT_NE(key, 0u);
  uint32_t size = 0;
  ASSERT_EQ(W_RegGetValueSize(key, "PendingFileRenameOperations", &size), W_OK);
  std::string pending(size, '\0');
  ASSERT_EQ(W_RegGetValue(key, "PendingFileRenameOperations", pending.data(), size), W_OK);
  W_RegCloseKey(key);
  // The system may keep the name in another case.
  std::string lower = pending, wanted = mark_ + ".tmp";
  for (std::string* text : {&lower, &wanted})
    for (char& c : *text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  EXPECT_NE(lower.find(wanted), std::string::npos);
}

TEST_F(TempFiles, NamesThatWouldLeaveTheTemporaryDirectoryAreRefused) {
  const std::string inside = "Extras\\" + mark_ + ".txt";
  MountArchive({{inside, "data"}});
  const char* refused[] = {
      "Extras\\..",   "..",          "Extras\\.",          "Extras\\",    "",
      "C:evil.txt",   "Extras\\D:x", "Extras\\a/../../x",  "/etc/passwd", "Extras\\...",
      "Extras\\. .",
  };
  for (const char* source : refused) {
    char copy[W_MAX_PATH] = "untouched";
    EXPECT_EQ(INST_CopyToTemp(source, copy, sizeof copy), 0) << source;
  }
  // A source given by its full path is fine: only its file name decides where the copy goes.
  char copy[W_MAX_PATH];
  ASSERT_EQ(INST_CopyToTemp(inside.c_str(), copy, sizeof copy), 1);
  INST_AddTempFile(copy);
  kvtest::WriteFile(scratch_ + "/" + mark_ + ".src", "on disk");
  char source[W_MAX_PATH];
  ASSERT_GT(W_GetFullPath(source, sizeof source, (scratch_ + "/" + mark_ + ".src").c_str()), 0);
  ASSERT_EQ(INST_CopyToTemp(source, copy, sizeof copy), 1);
  INST_AddTempFile(copy);
  EXPECT_EQ(std::string(copy), temp_ + mark_ + ".src");
  EXPECT_EQ(Content(copy), "on disk");
}

// A copy that breaks off leaves no file behind, also where an older file of that name stood.
TEST_F(TempFiles, AFailedCopyRemovesItsTarget) {
  const std::string broken = mark_ + "B.BIN";
  RawArchive raw;
  raw.entries = {{broken, BF_STORE_BLOCKS, RawChain({{kStreamABABABA, 7}, {kStreamAAA, 3, 0x12345678}}), 10},
                 {"WHOLE.BIN", BF_STORE_BLOCKS, RawChain({{kStreamABABABA, 7}, {kStreamAAA, 3}}), 10}};
  const std::vector<uint8_t> bytes = raw.Bytes();
  MountBytes(std::string(bytes.begin(), bytes.end()), "raw.cbf");

  const std::string target = temp_ + mark_ + ".bin";
  const W_Handle old = W_FileCreate(target.c_str());
  ASSERT_NE(old, 0u);
  ASSERT_EQ(W_FileWrite(old, "older", 5), W_OK);
  W_FileClose(old);
  EXPECT_EQ(INST_CopyFile(target.c_str(), broken.c_str()), 0);
  EXPECT_FALSE(Exists(target));
  ASSERT_EQ(INST_CopyFile(target.c_str(), "WHOLE.BIN"), 1);
  EXPECT_EQ(Content(target), "ABABABAAAA");
  EXPECT_EQ(INST_CopyFile(target.c_str(), "MISSING.BIN"), 0);
  EXPECT_TRUE(Exists(target));  // a source that does not open leaves the target alone
  W_FileDelete(target.c_str());

  char copy[W_MAX_PATH];
  EXPECT_EQ(INST_CopyToTemp(broken.c_str(), copy, sizeof copy), 0);
  EXPECT_FALSE(Exists(temp_ + broken));
}

}  // namespace
