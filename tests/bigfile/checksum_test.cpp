// The expected checksum of an open file: given by archives that carry the marker, for every
// storage method and revision, and by nothing else. The archives are laid out byte by byte here
// with check values of the published CRC-32, and written by the project's writer.
#include "bf_fixture.h"

#include "bigfile/bf_crc.h"

namespace {

constexpr std::array<uint8_t, 12> kMarker = {'C', 'R', 'C', '3', '2', ' ', 'v', '1', 0, 0, 0, 0};
constexpr uint32_t kCrcDigits = 0xCBF43926;   // "123456789"
constexpr uint32_t kCrcABABABA = 0xDBC250ED;  // the second worked LZW example

class Checksum : public BigFileTest {
 protected:
  // The three files of every fixture: plain or masked (by revision) digits, a block chain, and a
  // file whose stored reserved word is something other than its checksum.
  RawArchive Fixture(uint32_t revision, const std::array<uint8_t, 12>& reserved) {
    RawArchive a;
    a.revision = revision;
    a.reserved = reserved;
    const std::string digits = "123456789";
    std::vector<uint8_t> stored(digits.begin(), digits.end());
    uint32_t method = BF_STORE_PLAIN;
    if (revision == 1) {
      BF_MaskContent(stored.data(), stored.size(), stored.size());
      method = BF_STORE_MASKED;
    }
    a.entries.push_back({"digits.txt", method, stored, 9, kCrcDigits});
    a.entries.push_back({"blocks.txt", BF_STORE_BLOCKS, RawChain({{kStreamABABABA, 7}}), 7, kCrcABABABA});
    a.entries.push_back({"other.txt", method, stored, 9, 0x12345678});
    return a;
  }
  // 1 and the value when the open file has a checksum; 0 and 0xFFFFFFFF when not.
  static std::pair<int, uint32_t> Query(const char* name, uint32_t flags = 0) {
    const BF_Handle file = BF_Open(name, flags);
    EXPECT_NE(file, 0u) << name;
    uint32_t crc = 0xFFFFFFFF;
    const int has = BF_GetChecksum(file, &crc);
    BF_Close(file);
    return {has, crc};
  }
};

TEST_F(Checksum, MarkedArchivesGiveTheStoredValueOfEveryFile) {
  ASSERT_TRUE(Start());
  for (uint32_t revision : {0u, 1u}) {
    SCOPED_TRACE(testing::Message() << "revision " << revision);
    WriteDiskBytes("marked.cbf", Fixture(revision, kMarker).Bytes());
    ASSERT_EQ(BF_LoadArchive("marked.cbf", BF_MOUNT_NORMAL), 0);
    EXPECT_EQ(ReadAll("digits.txt"), "123456789");
    EXPECT_EQ(ReadAll("blocks.txt"), "ABABABA");
    EXPECT_EQ(Query("digits.txt"), std::make_pair(1, kCrcDigits));
    EXPECT_EQ(Query("blocks.txt"), std::make_pair(1, kCrcABABABA));
    EXPECT_EQ(Query("blocks.txt", BF_OPEN_OWN_HANDLE), std::make_pair(1, kCrcABABABA));
    // The value is what the archive says; checking it against the bytes is the reader's caller's.
    EXPECT_EQ(Query("other.txt"), std::make_pair(1, 0x12345678u));
    const BF_Handle file = BF_Open("digits.txt", 0);
    EXPECT_EQ(BF_GetChecksum(file, nullptr), 1);
    BF_Close(file);
    ASSERT_EQ(BF_UnloadArchive("marked.cbf"), 0);
  }
}

TEST_F(Checksum, ArchivesWithoutTheMarkerGiveNoneAndReadAsBefore) {
  ASSERT_TRUE(Start());
  std::array<uint8_t, 12> nearMiss = kMarker;
  nearMiss[7] = '2';
  std::array<uint8_t, 12> junk;
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(0xA0 + i);
  for (const auto& reserved : {std::array<uint8_t, 12>{}, nearMiss, junk}) {
    WriteDiskBytes("plain.cbf", Fixture(1, reserved).Bytes());
    ASSERT_EQ(BF_LoadArchive("plain.cbf", BF_MOUNT_NORMAL), 0);
    EXPECT_EQ(ReadAll("digits.txt"), "123456789");
    EXPECT_EQ(ReadAll("blocks.txt"), "ABABABA");
    EXPECT_EQ(Query("digits.txt"), std::make_pair(0, 0xFFFFFFFFu));
    EXPECT_EQ(Query("blocks.txt"), std::make_pair(0, 0xFFFFFFFFu));
    ASSERT_EQ(BF_UnloadArchive("plain.cbf"), 0);
  }
}

// Each file follows its own archive, also after the directory is rebuilt by a later mount.
TEST_F(Checksum, MarkedAndUnmarkedArchivesMountedTogether) {
  ASSERT_TRUE(Start());
  const std::string text = MixedBytes(5000, 3);
  BFW_Options off;
  off.checksums = false;
  WriteArchive("old.cbf", {{"old.bin", text}, {"both.bin", "old"}}, off);
  WriteArchive("new.cbf", {{"new.bin", text}, {"both.bin", "new"}});
  ASSERT_EQ(BF_LoadArchive("old.cbf", BF_MOUNT_NORMAL), 0);
  ASSERT_EQ(BF_LoadArchive("new.cbf", BF_MOUNT_NORMAL), 0);
  const uint32_t textCrc = BF_Crc32(0, text.data(), text.size());
  EXPECT_EQ(Query("new.bin"), std::make_pair(1, textCrc));
  EXPECT_EQ(Query("old.bin").first, 0);
  EXPECT_EQ(Query("both.bin").first, 0);  // the earlier archive's entry
  ASSERT_EQ(BF_UnloadArchive("new.cbf"), 0);
  ASSERT_EQ(BF_LoadArchive("new.cbf", BF_MOUNT_FIRST), 0);
  EXPECT_EQ(Query("both.bin"), std::make_pair(1, BF_Crc32(0, "new", 3)));
  EXPECT_EQ(Query("new.bin"), std::make_pair(1, textCrc));
  EXPECT_EQ(Query("old.bin").first, 0);
}

TEST_F(Checksum, DiskFilesAndUnknownHandlesHaveNone) {
  ASSERT_TRUE(Start());
  WriteArchive("new.cbf", {{"loose.txt", "archived"}});
  ASSERT_EQ(BF_LoadArchive("new.cbf", BF_MOUNT_NORMAL), 0);
  EXPECT_EQ(Query("loose.txt").first, 1);
  WriteDiskFile("loose.txt", "on disk");  // the system's configuration: a loose file wins
  EXPECT_EQ(Query("loose.txt").first, 0);
  uint32_t crc = 7;
  EXPECT_EQ(BF_GetChecksum(0, &crc), 0);
  EXPECT_EQ(BF_GetChecksum(0x7777, &crc), 0);
  EXPECT_EQ(crc, 7u);
}

}  // namespace
