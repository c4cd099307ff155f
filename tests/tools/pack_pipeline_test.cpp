// kvtool pack's reader: files come in order with their bytes, batch after batch, while the memory
// of a batch handed back serves the next ones, also for files larger than a batch and for a
// file that grew since it was listed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kv_test_support.h"
#include "tools/kvtool/pack_pipeline.h"

namespace {

class PackReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = kvtest::MakeScratchDir("pack_reader"); }
  void TearDown() override { kvtest::RemoveTree(dir); }

  // A file of `size` bytes that tell their file and place apart; listed as `listed` bytes.
  void Add(size_t size, size_t listed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + contents.size() * 7) & 0xFF);
    const std::string name = "f" + std::to_string(contents.size());
    kvtest::WriteFile(dir + "/" + name, bytes);
    files.push_back({dir + "/" + name, name, name, listed});
    contents.push_back(bytes);
  }

  std::string dir;
  std::vector<kvtool::PackFile> files;
  std::vector<std::string> contents;
};

TEST_F(PackReaderTest, HandsOutEveryFileInOrderWhileBatchMemoryServesAgain) {
  constexpr uint64_t kBatch = 2048;
  for (int round = 0; round < 12; ++round) {
    Add(size_t(round * 517 % 3000), size_t(round * 517 % 3000));
    if (round == 4) Add(3 * kBatch, 3 * kBatch);  // a batch of its own, larger than the others
    if (round == 7) Add(9000, 100);               // grew since it was listed
    if (round == 9) Add(0, 0);
  }
  for (const unsigned readers : {1u, 3u}) {
    kvtool::PackReader reader(files, kBatch, 1, readers);
    size_t next = 0, batches = 0;
    for (kvtool::PackBatch batch; reader.Next(&batch); ++batches) {
      ASSERT_TRUE(batch.error.empty()) << batch.error;
      uint64_t bytes = 0;
      for (const BFW_File& file : batch.files) {
        ASSERT_LT(next, contents.size());
        EXPECT_EQ(file.info.name, files[next].name);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data), file.size), contents[next]) << next;
        EXPECT_GT(file.info.lastWriteTime, uint64_t(116444736000000000));  // after 1970
        bytes += file.size;
        ++next;
      }
      EXPECT_EQ(batch.bytes, bytes);
    }
    EXPECT_EQ(next, files.size()) << readers;
    EXPECT_GT(batches, 4u);
  }
}

TEST_F(PackReaderTest, ABatchEndsAtAFileThatCannotBeRead) {
  Add(100, 100);
  Add(200, 200);
  files.push_back({dir + "/missing", "missing", "MISSING", 10});
  Add(300, 300);
  kvtool::PackReader reader(files, 1 << 20, 2, 2);
  kvtool::PackBatch batch;
  ASSERT_TRUE(reader.Next(&batch));
  EXPECT_NE(batch.error.find("missing"), std::string::npos) << batch.error;
  ASSERT_EQ(batch.files.size(), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(batch.files[1].data), batch.files[1].size), contents[1]);
  EXPECT_FALSE(reader.Next(&batch));
}

}  // namespace
