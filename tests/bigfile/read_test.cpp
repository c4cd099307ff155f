// Reading: the same bytes however a file is read, the block cache, the search order of an open,
// handle values, and damaged block chains that end a read short without foreign bytes.
#include <cstring>

#include "bf_fixture.h"
#include "bigfile/lzw/lzw.h"
#include "kv_test_support.h"
#include "platform/w_file.h"

namespace {

class Read : public BigFileTest {
 protected:
  // An archive of one multi-block file in 1000-byte blocks, per revision and storage method.
  std::string Mount(const std::string& file, uint32_t revision, uint32_t method,
                    const std::vector<ArchiveFile>& files) {
    BFW_Options options;
    options.revision = revision;
    options.method = method;
    options.blockLimit = 1000;
    const std::string path = WriteArchive(file, files, options);
    EXPECT_EQ(BF_LoadArchive(path.c_str(), BF_MOUNT_NORMAL), 0);
    return path;
  }
  static std::string ReadAt(BF_Handle file, uint64_t at, uint32_t length) {
    std::string out(length, '\0');
    EXPECT_EQ(BF_Seek(file, int64_t(at), 0), at);
    out.resize(BF_Read(file, out.data(), length));
    return out;
  }
};

TEST_F(Read, EveryPieceSizeGivesTheSameBytes) {
  ASSERT_TRUE(Start());
  const std::string data = MixedBytes(10500, 1);
  struct Shape {
    uint32_t revision, method;
  };
  for (const Shape shape : {Shape{0, BF_STORE_BLOCKS}, Shape{0, BF_STORE_PLAIN}, Shape{1, BF_STORE_BLOCKS},
                            Shape{1, BF_STORE_MASKED}}) {
    SCOPED_TRACE(testing::Message() << "revision " << shape.revision << " method " << shape.method);
    const std::string path = Mount("a.cbf", shape.revision, shape.method, {{"data.bin", data}, {"empty", ""}});
    for (uint32_t piece : {200000u, 1u, 100u, 65536u}) EXPECT_EQ(ReadAll("data.bin", piece), data) << piece;
    EXPECT_EQ(ReadAll("empty"), "");
    ASSERT_EQ(BF_UnloadArchive(path.c_str()), 0);
  }
}

TEST_F(Read, SpansThreeBlocksAndUsesTheRightCachedBlock) {
  ASSERT_TRUE(Start());
  const std::string data = MixedBytes(10500, 2);
  Mount("a.cbf", 1, BF_STORE_BLOCKS, {{"data.bin", data}});
  const BF_Handle file = BF_Open("data.bin", 0);
  ASSERT_NE(file, 0u);
  // Blocks hold 1000 bytes each: this read starts in the first and ends in the third.
  EXPECT_EQ(ReadAt(file, 500, 1800), data.substr(500, 1800));
  // Block 1 cached by a small read; block 0 then expands straight into the buffer; a small read
  // in block 0 must give block 0's bytes, not the cached block's.
  EXPECT_EQ(ReadAt(file, 1500, 10), data.substr(1500, 10));
  EXPECT_EQ(ReadAt(file, 0, 1000), data.substr(0, 1000));
  EXPECT_EQ(ReadAt(file, 10, 5), data.substr(10, 5));
  EXPECT_EQ(ReadAt(file, 1990, 20), data.substr(1990, 20));
  // Backwards from the cache, and the last bytes of the file.
  EXPECT_EQ(ReadAt(file, 300, 3), data.substr(300, 3));
  EXPECT_EQ(ReadAt(file, 10490, 100), data.substr(10490));
  BF_Close(file);
}

// Stored blocks handed over as streams, mixed with reads: a stream comes only where a block
// starts and within the limits, and the position moves past exactly the blocks handed over.
TEST_F(Read, StoredBlocksComeAsStreamsOnlyFromABlockStart) {
  ASSERT_TRUE(Start());
  const std::string data = MixedBytes(3500, 5);
  Mount("a.cbf", 1, BF_STORE_BLOCKS, {{"data.bin", data}, {"plain.bin", "abc"}});
  const BF_Handle file = BF_Open("data.bin", 0);
  ASSERT_NE(file, 0u);
  std::vector<uint8_t> stream(4000);
  BF_StoredBlock block{};
  // Expands a stream handed over as the next expected bytes of the file.
  auto expandsTo = [&](uint64_t at) {
    std::string out(block.expanded, '\0');
    LZW_Decoder* decoder = LZW_CreateOwnDecoder();
    LZW_BindDecoder(decoder, out.data(), block.expanded, stream.data(), block.compressed);
    const bool ok = LZW_Decode(decoder) && LZW_GetProduced(decoder) == block.expanded;
    LZW_DestroyDecoder(decoder);
    return ok && out == data.substr(at, block.expanded);
  };
  EXPECT_EQ(BF_ReadStoredBlock(file, stream.data(), 4000, 999, &block), 2);  // over the expanded limit
  EXPECT_EQ(block.expanded, 1000u);
  EXPECT_EQ(BF_ReadStoredBlock(file, stream.data(), block.compressed - 1, 1000, &block), 2);  // over the room
  EXPECT_EQ(BF_Seek(file, 0, 1), 0u);
  ASSERT_EQ(BF_ReadStoredBlock(file, stream.data(), 4000, 1000, &block), 1);
  EXPECT_TRUE(expandsTo(0));
  EXPECT_EQ(ReadAt(file, 1000, 500), data.substr(1000, 500));
  EXPECT_EQ(BF_ReadStoredBlock(file, stream.data(), 4000, 4000, &block), 0);  // inside the second block
  EXPECT_EQ(ReadAt(file, 1500, 500), data.substr(1500, 500));
  ASSERT_EQ(BF_ReadStoredBlock(file, stream.data(), 4000, 4000, &block), 1);
  EXPECT_TRUE(expandsTo(2000));
  EXPECT_EQ(ReadAt(file, 3000, 600), data.substr(3000));
  EXPECT_EQ(BF_ReadStoredBlock(file, stream.data(), 4000, 4000, &block), 0);  // at the end
  BF_Close(file);
  const BF_Handle plain = BF_Open("plain.bin", 0);
  EXPECT_EQ(BF_ReadStoredBlock(plain, stream.data(), 4000, 4000, &block), 0);
  BF_Close(plain);
  EXPECT_EQ(BF_ReadStoredBlock(plain, stream.data(), 4000, 4000, &block), 0);  // closed
}

TEST_F(Read, TwoFilesOfOneArchiveReadAlternately) {
  ASSERT_TRUE(Start());
  const std::string one = MixedBytes(5000, 3), two = MixedBytes(4000, 4);
  Mount("a.cbf", 1, BF_STORE_BLOCKS, {{"one", one}, {"two", two}});
  const BF_Handle a = BF_Open("one", 0), b = BF_Open("two", 0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  std::string gotA, gotB;
  char buffer[300];
  for (bool more = true; more;) {
    const uint32_t nA = BF_Read(a, buffer, sizeof buffer);
    gotA.append(buffer, nA);
    const uint32_t nB = BF_Read(b, buffer, 170);
    gotB.append(buffer, nB);
    more = nA || nB;
  }
  EXPECT_EQ(gotA, one);
  EXPECT_EQ(gotB, two);
  BF_Close(a);
  BF_Close(b);
}

TEST_F(Read, SeekSizeAndUnknownHandles) {
  ASSERT_TRUE(Start());
  Mount("a.cbf", 0, BF_STORE_PLAIN, {{"ten", "0123456789"}});
  const BF_Handle file = BF_Open("ten", 0);
  ASSERT_NE(file, 0u);
  EXPECT_EQ(BF_GetSize(file), 10u);
  EXPECT_EQ(BF_Seek(file, 0, 2), 10u);
  char c = 0;
  EXPECT_EQ(BF_Read(file, &c, 1), 0u);
  EXPECT_EQ(BF_Seek(file, 3, 2), 7u);
  EXPECT_EQ(BF_Seek(file, -2, 1), 5u);
  EXPECT_EQ(BF_Read(file, &c, 1), 1u);
  EXPECT_EQ(c, '5');
  EXPECT_EQ(BF_Seek(file, 11, 2), ~uint64_t{0});
  EXPECT_EQ(BF_Seek(file, 0, 3), ~uint64_t{0});
  EXPECT_EQ(BF_Seek(file, 50, 0), 50u);  // past the end is a position; reads give nothing
  EXPECT_EQ(BF_Read(file, &c, 1), 0u);
  EXPECT_EQ(BF_Read(file, nullptr, 1), 0u);
  EXPECT_EQ(BF_Seek(0, 0, 0), ~uint64_t{0});
  EXPECT_EQ(BF_GetSize(0), ~uint64_t{0});
  EXPECT_EQ(BF_Read(0, &c, 1), 0u);
  BF_Close(file);
  BF_Close(file);  // no longer open: nothing happens
  EXPECT_EQ(BF_GetSize(file), ~uint64_t{0});
  EXPECT_EQ(BF_FileExists("TEN"), 1);
  EXPECT_EQ(BF_FileExists("eleven"), 0);
  EXPECT_EQ(BF_GetFileSize("ten"), 10u);
  EXPECT_EQ(BF_GetFileSize("eleven"), ~uint64_t{0});
}

TEST_F(Read, SearchOrderOfAnOpen) {
  WriteDiskFile("data.txt", "loose");
  MakeDir("root");
  WriteDiskFile("root\\rooted.txt", "under the root");
  const std::string path = WriteArchive("setup.cbf", {{"data.txt", "archived"}, {"rooted.txt", "archived root"}});
  struct Config {
    uint32_t diskLookup, diskFirst;
    const char* data;
    const char* rooted;
  };
  for (const Config& c : {Config{1, 1, "loose", "under the root"}, Config{1, 0, "archived", "archived root"},
                          Config{0, 1, "archived", "archived root"}, Config{0, 0, "archived", "archived root"}}) {
    SCOPED_TRACE(testing::Message() << "disk lookup " << c.diskLookup << ", disk first " << c.diskFirst);
    ASSERT_TRUE(Start(c.diskLookup, c.diskFirst, 0, Path("root").c_str()));
    ASSERT_EQ(BF_LoadArchive(path.c_str(), BF_MOUNT_NORMAL), 0);
    EXPECT_EQ(ReadAll("data.txt"), c.data);
    EXPECT_EQ(ReadAll("rooted.txt"), c.rooted);
    // Disk only, and names with a drive or a double backslash, never reach the archives.
    EXPECT_EQ(BF_Open("rooted.txt", BF_OPEN_DISK_ONLY) != 0, c.diskLookup == 1);
    BF_Close(BF_Open("rooted.txt", BF_OPEN_DISK_ONLY));
    EXPECT_EQ(ReadAll(Path("data.txt")), "loose");
    BF_Exit();
  }
}

// Where the disk steps of the search order could find names below a directory, and opens that
// skip them where they cannot.
TEST_F(Read, DirOnDiskFollowsTheDiskStepsOfTheSearchOrder) {
  MakeDir("loose");
  WriteDiskFile("loose\\a.txt", "loose");
  MakeDir("root");
  MakeDir("root\\rooted");
  const std::string path =
      WriteArchive("setup.cbf", {{"loose\\a.txt", "archived"}, {"packed\\b.txt", "archived b"}});
  struct Config {
    uint32_t diskLookup, diskFirst;
    bool root;
    int loose, rooted;
  };
  for (const Config& c : {Config{1, 1, true, 1, 1}, Config{1, 0, true, 1, 1}, Config{0, 1, true, 0, 0},
                          Config{0, 0, true, 0, 1}, Config{1, 1, false, 1, 0}, Config{0, 0, false, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << "disk lookup " << c.diskLookup << ", disk first " << c.diskFirst
                                    << ", root " << c.root);
    ASSERT_TRUE(Start(c.diskLookup, c.diskFirst, 0, c.root ? Path("root").c_str() : nullptr));
    ASSERT_EQ(BF_LoadArchive(path.c_str(), BF_MOUNT_NORMAL), 0);
    EXPECT_EQ(BF_DirOnDisk("LOOSE"), c.loose);
    EXPECT_EQ(BF_DirOnDisk("rooted"), c.rooted);
    EXPECT_EQ(BF_DirOnDisk("packed"), 0);
    EXPECT_EQ(BF_DirOnDisk(Path("packed").c_str()), 1);  // a drive: never in the archives
    // Skipping the disk finds the archived file even where a loose one would win.
    const BF_Handle archived = BF_OpenArchived("loose\\a.txt", 0);
    char buffer[16] = {};
    EXPECT_EQ(BF_Read(archived, buffer, sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "archived");
    BF_Close(archived);
    EXPECT_EQ(BF_GetArchivedFileSize("PACKED\\B.TXT"), 10u);
    EXPECT_EQ(BF_GetArchivedFileSize("packed\\c.txt"), ~uint64_t{0});
    EXPECT_EQ(BF_OpenArchived(Path("loose\\a.txt").c_str(), 0), 0u);
    BF_Exit();
  }
}

TEST_F(Read, NamesWithADriveOrTwoBackslashesAreNeverLookedUpInArchives) {
  ASSERT_TRUE(Start());
  RawArchive raw;
  raw.entries = {{"Q:\\A.TXT", BF_STORE_PLAIN, {'a'}, 1},
                 {"\\\\SERVER\\A.TXT", BF_STORE_PLAIN, {'b'}, 1},
                 {"A.TXT", BF_STORE_PLAIN, {'c'}, 1}};
  WriteDiskBytes("odd.cbf", raw.Bytes());
  ASSERT_EQ(BF_LoadArchive(Path("odd.cbf").c_str(), BF_MOUNT_NORMAL), 0);
  EXPECT_EQ(BF_Open("q:\\a.txt", 0), 0u);
  EXPECT_EQ(BF_Open("\\\\server\\a.txt", 0), 0u);
  EXPECT_EQ(BF_Open("a.txt", BF_OPEN_DISK_ONLY), 0u);
  EXPECT_EQ(ReadAll("a.txt"), "c");
}

TEST_F(Read, LongNamesAreRefusedNotCut) {
  ASSERT_TRUE(Start());
  const std::string name259(259, 'n');
  const std::string path = WriteArchive("long.cbf", {{name259, "fits"}});
  ASSERT_EQ(BF_LoadArchive(path.c_str(), BF_MOUNT_NORMAL), 0);
  EXPECT_EQ(ReadAll(name259), "fits");
  EXPECT_EQ(ReadAll(name259 + "x"), "<missing>");
  // Below a root the joined path must fit too.
  BF_Exit();
  MakeDir("r");
  WriteDiskFile("r\\" + std::string(20, 'd'), "short");
  ASSERT_TRUE(Start(1, 1, 0, Path("r").c_str()));
  const std::string longer = std::string(20, 'd') + std::string(250, 'e');
  EXPECT_EQ(BF_Open(longer.c_str(), 0), 0u);
}

TEST_F(Read, HandleValuesAndPrivateHandles) {
  ASSERT_TRUE(Start());
  const std::string path = WriteArchive("a.cbf", {{"one", "first file"}, {"two", "second file"}});
  ASSERT_EQ(BF_LoadArchive(path.c_str(), BF_MOUNT_NORMAL), 0);
  const BF_Handle a = BF_Open("one", 0), b = BF_Open("two", 0), c = BF_Open("one", 0);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, b + 1);
  const BF_Handle own = BF_Open("two", BF_OPEN_OWN_HANDLE);
  ASSERT_NE(own, 0u);
  char buffer[32] = {};
  EXPECT_EQ(BF_Read(a, buffer, 5), 5u);
  // Unmounting closes what read through the archive's handle; the private handle stays.
  ASSERT_EQ(BF_UnloadArchive(path.c_str()), 0);
  EXPECT_EQ(BF_GetSize(a), ~uint64_t{0});
  EXPECT_EQ(BF_Read(b, buffer, 5), 0u);
  EXPECT_EQ(BF_Read(own, buffer, sizeof buffer), 11u);
  EXPECT_EQ(std::string(buffer, 11), "second file");
  BF_Close(own);
}

TEST_F(Read, PromptFollowsTheMessageFlag) {
  const std::string log = scratch_ + "/messages.txt";
  kvtest::SetEnv("KV_MESSAGE_LOG", log);
  ASSERT_TRUE(Start());
  EXPECT_EQ(BF_Open("missing.txt", 0), 0u);
  EXPECT_FALSE(kvtest::FileExists(log));
  BF_Exit();
  // With messages on the box is shown once; unattended it answers OK, which is not Retry, so
  // the open gives up.
  ASSERT_TRUE(Start(1, 1, 1));
  EXPECT_EQ(BF_Open("missing.txt", 0), 0u);
  EXPECT_EQ(BF_FileExists("missing.txt"), 0);  // no prompt
  kvtest::UnsetEnv("KV_MESSAGE_LOG");
  EXPECT_EQ(kvtest::ReadFile(log), "File not found!\tmissing.txt\n");
}

TEST_F(Read, NotificationSeesEveryOpen) {
  static std::vector<std::string> seen;
  seen.clear();
  const BF_Config config{"*.cbf", nullptr, nullptr, 1, 1, 0, 0, 0,
                         [](int what, const char* name, int) { seen.push_back(std::to_string(what) + name); }};
  ASSERT_EQ(BF_Init(&config), 1);
  BF_Open("x.txt", 0);
  BF_FileExists("y.txt");
  EXPECT_EQ(seen, std::vector<std::string>{"1x.txt"});
}

// ---- Damaged block chains, laid out byte by byte ------------------------------------------------

class DamagedChain : public BigFileTest {
 protected:
  // One file "F" whose stored bytes are the chain, of the given size.
  void MountChain(const std::vector<uint8_t>& chain, uint64_t size, int64_t totalSizeDelta = 0) {
    RawArchive raw;
    raw.entries = {{"F", BF_STORE_BLOCKS, chain, size}};
    raw.totalSizeDelta = totalSizeDelta;
    WriteDiskBytes("chain.cbf", raw.Bytes());
    ASSERT_EQ(BF_LoadArchive(Path("chain.cbf").c_str(), BF_MOUNT_NORMAL), 0);
  }
  // Reads from `at` in pieces, recording each count; the buffer starts filled with '#'.
  static std::string ReadFrom(uint64_t at, uint32_t piece, std::vector<uint32_t>* counts) {
    const BF_Handle file = BF_Open("F", 0);
    EXPECT_NE(file, 0u);
    BF_Seek(file, int64_t(at), 0);
    std::string out;
    for (int i = 0; i < 50; ++i) {
      std::string buffer(piece, '#');
      const uint32_t got = BF_Read(file, buffer.data(), piece);
      counts->push_back(got);
      if (!got) break;
      out += buffer.substr(0, got);
    }
    BF_Close(file);
    return out;
  }
};

TEST_F(DamagedChain, GoodChainLaidOutByHand) {
  ASSERT_TRUE(Start());
  MountChain(RawChain({{kStreamABABABA, 7}, {kStreamAAA, 3}}), 10);
  std::vector<uint32_t> counts;
  EXPECT_EQ(ReadFrom(0, 100, &counts), "ABABABAAAA");
  EXPECT_EQ(ReadFrom(5, 1, &counts), "BAAAA");
}

TEST_F(DamagedChain, ReadsEndShortAtTheDamage) {
  struct Case {
    const char* label;
    std::vector<RawBlock> blocks;
    uint64_t size;
  };
  const std::vector<Case> cases = {
      // The second block's stream gives 3 bytes where its header says 10.
      {"stream shorter than its block", {{kStreamABABABA, 7}, {kStreamAAA, 10}}, 17},
      {"chain ends before the size", {{kStreamABABABA, 7}}, 20},
      {"block past the archive", {{kStreamABABABA, 7}, {kStreamAAA, 3, BF_BLOCK_MAGIC, 1000}}, 10},
      {"wrong magic", {{kStreamABABABA, 7}, {kStreamAAA, 3, 0x12345678}}, 10},
      {"block longer than the file", {{kStreamABABABA, 7}, {kStreamAAA, 3}}, 9},
      {"block longer than its stream can give", {{kStreamABABABA, 7}, {kStreamAAA, 1000000}}, 1000007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(Start());
    MountChain(RawChain(c.blocks), c.size);
    for (uint32_t piece : {1u, 4u, 100u}) {
      std::vector<uint32_t> counts;
      EXPECT_EQ(ReadFrom(0, piece, &counts), "ABABABA") << piece;
      EXPECT_EQ(counts.back(), 0u);
    }
    std::vector<uint32_t> counts;
    EXPECT_EQ(ReadFrom(8, 2, &counts), "");
    // Handed over as streams, the first block comes; a damaged one does not, except one whose
    // header is sound, which its expansion finds short.
    const BF_Handle file = BF_Open("F", 0);
    std::vector<uint8_t> stream(64);
    BF_StoredBlock block{};
    EXPECT_EQ(BF_ReadStoredBlock(file, stream.data(), 64, 100, &block), 1);
    EXPECT_EQ(block.expanded, 7u);
    EXPECT_EQ(BF_ReadStoredBlock(file, stream.data(), 64, 100, &block),
              std::string(c.label) == "stream shorter than its block" ? 1 : 0);
    BF_Close(file);
    BF_Exit();
  }
}

}  // namespace
