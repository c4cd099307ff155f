// zstd block chains (revision 2): archives and frames laid out by hand from the format's tables
// and the frame format, read through the setup program's reader, and archives of the writer,
// which must give the same bytes whatever the number of threads.
#include <string>
#include <vector>

#include "bf_fixture.h"
#include "bigfile/writer/bf_image.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class ZstdChain : public BigFileTest {
 protected:
  // One file "F" of `size` bytes whose stored bytes are the chain, in a revision 2 archive.
  void Mount(const std::vector<uint8_t>& chain, uint64_t size, uint32_t revision = 2,
             const std::vector<uint8_t>& dictionary = {}) {
    RawArchive raw;
    raw.revision = revision;
    raw.zstdDictionary = dictionary;
    raw.entries = {{"F", BF_STORE_ZSTD, chain, size}};
    WriteDiskBytes("z.cbf", raw.Bytes());
    ASSERT_EQ(BF_LoadArchive(Path("z.cbf").c_str(), BF_MOUNT_NORMAL), 0);
  }
};

const std::string kHello = "hello, zstd block";

TEST_F(ZstdChain, OneBlockLaidOutByHand) {
  ASSERT_TRUE(Start());
  Mount(RawChain({{ZstdRawFrame(kHello), uint32_t(kHello.size())}}), kHello.size());
  EXPECT_EQ(ReadAll("F"), kHello);
  EXPECT_EQ(ReadAll("F", 1), kHello);
}

// An RLE frame of a whole 64 KB block, a raw one, and one of two blocks (raw, then RLE): read
// whole, in pieces across the blocks' borders, from inside a block, and handed over as streams
// that the block decoder expands on its own.
TEST_F(ZstdChain, ManyBlocksReadInAnyPiecesAndAsStreams) {
  const std::string a(0x10000, 'A'), b = "the second block", c = "third: " + std::string(300, 'z');
  const std::vector<RawBlock> blocks = {
      {ZstdFrame(a.size(), {{ZstdFrameBlock::kRle, {'A'}, uint32_t(a.size())}}), uint32_t(a.size())},
      {ZstdRawFrame(b), uint32_t(b.size())},
      {ZstdFrame(c.size(), {{ZstdFrameBlock::kRaw, Bytes("third: "), 7}, {ZstdFrameBlock::kRle, {'z'}, 300}}),
       uint32_t(c.size())},
  };
  const std::string whole = a + b + c;
  ASSERT_TRUE(Start());
  Mount(RawChain(blocks), whole.size());
  for (uint32_t piece : {1u, 100u, 0x10000u, 0x20000u}) EXPECT_EQ(ReadAll("F", piece), whole) << piece;

  const BF_Handle file = BF_Open("F", 0);
  ASSERT_NE(file, 0u);
  std::string middle(40, '#');
  BF_Seek(file, 0x10000 - 10, 0);
  ASSERT_EQ(BF_Read(file, middle.data(), 40), 40u);
  EXPECT_EQ(middle, whole.substr(0x10000 - 10, 40));

  BF_Seek(file, 0, 0);
  BF_BlockDecoder* decoder = BF_CreateBlockDecoder();
  ASSERT_NE(decoder, nullptr);
  std::string expanded;
  std::vector<uint8_t> stream(0x20000), out(0x10000);
  BF_StoredBlock block{};
  while (BF_ReadStoredBlock(file, stream.data(), uint32_t(stream.size()), uint32_t(out.size()), &block) == 1) {
    EXPECT_EQ(block.method, BF_STORE_ZSTD);
    ASSERT_EQ(BF_ExpandStoredBlock(decoder, block, stream.data(), out.data()), 1);
    expanded.append(reinterpret_cast<const char*>(out.data()), block.expanded);
  }
  EXPECT_EQ(expanded, whole);
  BF_DestroyBlockDecoder(decoder);
  BF_Close(file);
}

// The second block is damaged, or its frame does not expand to what its block header says: a
// read ends with the first block's bytes, whatever the pieces, and the block decoder refuses it.
TEST_F(ZstdChain, DamagedFramesAndWrongSizesEndTheReadThere) {
  const std::string first = "first block";
  const std::vector<uint8_t> hundred(100, 'x');
  auto raw = [](uint64_t contentSize, size_t bytes) {
    return ZstdFrame(contentSize, {{ZstdFrameBlock::kRaw, std::vector<uint8_t>(bytes, 'x'), uint32_t(bytes)}});
  };
  std::vector<uint8_t> cut = raw(100, 100);
  cut.pop_back();
  std::vector<uint8_t> twoFrames = raw(50, 50), second50 = raw(50, 50);
  twoFrames.insert(twoFrames.end(), second50.begin(), second50.end());
  std::vector<uint8_t> skippable = {0x50, 0x2A, 0x4D, 0x18, 4, 0, 0, 0, 1, 2, 3, 4};
  std::vector<uint8_t> otherDictionary = raw(100, 100);
  otherDictionary[4] |= 0x01;  // a 1-byte dictionary id follows the descriptor
  otherDictionary.insert(otherDictionary.begin() + 5, 0x42);
  struct Case {
    const char* label;
    std::vector<uint8_t> frame;
    uint32_t expanded;  // the block header's U
  };
  const std::vector<Case> cases = {
      {"reserved block type", ZstdFrame(100, {{ZstdFrameBlock::kReserved, hundred, 100}}), 100},
      {"frame cut short", cut, 100},
      {"frame states more than the block", raw(120, 120), 100},
      {"frame states less than the block", raw(80, 80), 100},
      {"frame's blocks give more than it states", raw(100, 120), 100},
      {"frame's blocks give less than it states", raw(100, 80), 100},
      {"frame without its content size", raw(kNoContentSize, 100), 100},
      {"two frames in one block", twoFrames, 100},
      {"a skippable frame", skippable, 100},
      {"a dictionary the archive does not have", otherDictionary, 100},
      {"a block larger than the format's", ZstdFrame(0x10001, {{ZstdFrameBlock::kRle, {'x'}, 0x10001}}), 0x10001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(Start());
    Mount(RawChain({{ZstdRawFrame(first), uint32_t(first.size())}, {c.frame, c.expanded}}),
          first.size() + c.expanded);
    for (uint32_t piece : {1u, 7u, 0x10000u}) EXPECT_EQ(ReadAll("F", piece), first) << piece;

    const BF_Handle file = BF_Open("F", 0);
    std::vector<uint8_t> stream(0x20000), out(0x20000);
    BF_StoredBlock block{};
    ASSERT_EQ(BF_ReadStoredBlock(file, stream.data(), uint32_t(stream.size()), 0x20000, &block), 1);
    if (BF_ReadStoredBlock(file, stream.data(), uint32_t(stream.size()), 0x20000, &block) == 1) {
      BF_BlockDecoder* decoder = BF_CreateBlockDecoder();
      EXPECT_EQ(BF_ExpandStoredBlock(decoder, block, stream.data(), out.data()), 0);
      BF_DestroyBlockDecoder(decoder);
    }
    BF_Close(file);
    BF_Exit();
  }
}

// Method 3 is a revision 2 method: in a revision 1 archive it is an unknown one, which reads
// nothing, as the described readers do with it.
TEST_F(ZstdChain, OutsideRevisionTwoTheMethodReadsNothing) {
  ASSERT_TRUE(Start());
  Mount(RawChain({{ZstdRawFrame(kHello), uint32_t(kHello.size())}}), kHello.size(), 1);
  const BF_Handle file = BF_Open("F", 0);
  ASSERT_NE(file, 0u);
  char byte = 0;
  EXPECT_EQ(BF_Read(file, &byte, 1), 0u);
  std::vector<uint8_t> stream(64);
  BF_StoredBlock block{};
  EXPECT_EQ(BF_ReadStoredBlock(file, stream.data(), 64, 64, &block), 0);
  BF_Close(file);
}

// The dictionary at the directory's end: its length word must fit the directory and the format,
// and bytes that claim to be a dictionary of the codec must be one. Raw bytes are a dictionary
// of plain content.
TEST_F(ZstdChain, TheDictionaryMustFitAndLoad) {
  struct Case {
    const char* label;
    std::vector<uint8_t> dictionary;
    int64_t lengthDelta;
    int mounted;
  };
  std::vector<uint8_t> badTables = {0x37, 0xA4, 0x30, 0xEC, 1, 0, 0, 0};  // the codec's magic, an id
  badTables.resize(200, 0xFF);
  const std::vector<Case> cases = {
      {"none", {}, 0, 0},
      {"plain content", Bytes("hello hello hello hello hello hello"), 0, 0},
      {"longer than the directory", Bytes("abc"), 1000, BF_ERR_FORMAT},
      {"length word beyond the format", {}, int64_t(BF_ZSTD_DICTIONARY_MAX) + 1, BF_ERR_FORMAT},
      {"the codec's header with broken tables", badTables, 0, BF_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(Start());
    RawArchive raw;
    raw.revision = 2;
    raw.zstdDictionary = c.dictionary;
    raw.dictionaryLengthDelta = c.lengthDelta;
    raw.entries = {{"F", BF_STORE_ZSTD, RawChain({{ZstdRawFrame(kHello), uint32_t(kHello.size())}}), kHello.size()}};
    WriteDiskBytes("z.cbf", raw.Bytes());
    EXPECT_EQ(BF_LoadArchive(Path("z.cbf").c_str(), BF_MOUNT_NORMAL), c.mounted);
    if (c.mounted == 0) {
      EXPECT_EQ(ReadAll("F"), kHello);
    }
    BF_Exit();
  }
}

// ---- The writer ------------------------------------------------------------------------------

std::vector<uint8_t> Pack(const std::vector<ArchiveFile>& files, const BFW_Options& options) {
  BFW_MemorySink sink;
  BFW_ArchiveWriter writer(&sink, options);
  EXPECT_EQ(writer.Begin(), W_OK);
  std::vector<BFW_File> batch;
  for (const ArchiveFile& f : files) {
    BFW_File file;
    file.info.name = f.name;
    file.data = reinterpret_cast<const uint8_t*>(f.bytes.data());
    file.size = f.bytes.size();
    batch.push_back(file);
  }
  EXPECT_EQ(writer.AddFiles(batch.data(), batch.size()), W_OK);
  EXPECT_EQ(writer.Finish(), W_OK);
  return sink.bytes;
}

std::vector<ArchiveFile> GameFiles() {
  std::vector<ArchiveFile> files;
  for (int i = 0; i < 40; ++i) files.push_back({"Data\\Text" + std::to_string(i) + ".txt", MixedBytes(3000 + 500 * i, 7)});
  files.push_back({"Empty.dat", ""});
  files.push_back({"Edge.bin", MixedBytes(0x10001, 8)});
  files.push_back({"Big.bin", MixedBytes(300000, 9)});
  std::string noise;
  for (uint32_t s = 1; noise.size() < 5000;) noise += char((s = s * 1103515245u + 12345u) >> 24);
  files.push_back({"Noise.bin", noise});
  return files;
}

TEST_F(ZstdChain, WriterArchivesReadBackAndAreTheSameForEveryThreadCount) {
  const std::vector<ArchiveFile> files = GameFiles();
  std::vector<BFW_Input> samples;
  for (const ArchiveFile& f : files)
    samples.push_back({reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size()});
  for (const bool withDictionary : {false, true}) {
    SCOPED_TRACE(withDictionary);
    BFW_Options options;
    options.revision = 2;
    options.method = BF_STORE_ZSTD;
    if (withDictionary) {
      options.zstdDictionary = BFW_TrainZstdDictionary(samples);
      ASSERT_FALSE(options.zstdDictionary.empty());
    }
    options.threads = 1;
    const std::vector<uint8_t> one = Pack(files, options);
    for (unsigned threads : {2u, 6u}) {
      options.threads = threads;
      EXPECT_EQ(Pack(files, options), one) << threads;
    }

    BFW_Image image;
    ASSERT_EQ(BFW_OpenImage(one.data(), one.size(), &image), W_OK);
    for (size_t i = 0; i < files.size(); ++i) {
      std::string expanded;
      ASSERT_EQ(BFW_ExpandFile(one.data(), one.size(), image, image.entries[i], [&](const uint8_t* b, size_t n) {
                  expanded.append(reinterpret_cast<const char*>(b), n);
                  return true;
                }),
                W_OK);
      EXPECT_EQ(expanded, files[i].bytes) << files[i].name;
      // What does not shrink is masked, as with LZW blocks; blocks are the format's size.
      const bool noise = files[i].name == "Noise.bin";
      EXPECT_EQ(image.entries[i].method, noise || files[i].bytes.empty() ? BF_STORE_MASKED : BF_STORE_ZSTD);
    }

    ASSERT_TRUE(Start());
    WriteDiskBytes("w.cbf", one);
    ASSERT_EQ(BF_LoadArchive(Path("w.cbf").c_str(), BF_MOUNT_NORMAL), 0);
    for (const ArchiveFile& f : files) EXPECT_EQ(ReadAll(f.name, 1000), f.bytes) << f.name;
    BF_Exit();
  }
}

TEST_F(ZstdChain, WriterRefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* label;
    uint32_t revision;
    uint32_t method;
    uint32_t blockLimit;
    int level;
    size_t dictionary;
  };
  const Case cases[] = {
      {"zstd in revision 1", 1, BF_STORE_ZSTD, 0x10000, 3, 0},
      {"a dictionary in revision 1", 1, BF_STORE_BLOCKS, 0x10000, 3, 100},
      {"blocks over the format's", 2, BF_STORE_ZSTD, 0x10001, 3, 0},
      {"level 0", 2, BF_STORE_ZSTD, 0x10000, 0, 0},
      {"a level beyond the codec's", 2, BF_STORE_ZSTD, 0x10000, BFW_ZstdMaxLevel() + 1, 0},
      {"a dictionary over the format's", 2, BF_STORE_ZSTD, 0x10000, 3, BF_ZSTD_DICTIONARY_MAX + 1},
      {"plain in revision 2", 2, BF_STORE_PLAIN, 0x10000, 3, 0},
  };
  for (const Case& c : cases) {
    BFW_Options options;
    options.revision = c.revision;
    options.method = c.method;
    options.blockLimit = c.blockLimit;
    options.zstdLevel = c.level;
    options.zstdDictionary.assign(c.dictionary, 'd');
    BFW_MemorySink sink;
    BFW_ArchiveWriter writer(&sink, options);
    EXPECT_EQ(writer.Begin(), W_ERR_PARAM) << c.label;
  }
}

}  // namespace
