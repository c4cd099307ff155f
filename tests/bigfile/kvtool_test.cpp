// kvtool's lzw and archive commands run as the release engineers run them: exit codes, refusals,
// deterministic archives, and archives the format parser and decoder read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bigfile/lzw/lzw.h"
#include "bigfile/writer/bf_image.h"
#include "bigfile/writer/bf_writer.h"
#include "kv_test_support.h"

namespace {

const std::string kTool = KVTOOL_PATH;

int Tool(const std::vector<std::string>& args) { return kvtest::RunProcess(kTool, args); }
int Shell(const std::string& command) { return kvtest::RunProcess("/bin/sh", {"-c", command}); }

class KvTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kvtest::MakeScratchDir("kvtool");
    ASSERT_EQ(LZW_Init(nullptr), W_OK);
  }
  void TearDown() override {
    LZW_Exit();
    kvtest::RemoveTree(dir);
  }
  // A small distribution tree: nested folders, an empty file, text that compresses, noise.
  // (Archives hold files only; an empty folder would not come back.)
  void MakeTree(const std::string& root) {
    ASSERT_EQ(Shell("mkdir -p '" + root + "/disk01/data'"), 0);
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "map tile " + std::to_string(i % 97) + "\n";
    kvtest::WriteFile(root + "/disk01/data/maps.cbf", text);
    kvtest::WriteFile(root + "/disk01/readme.txt", "Korvanta\n");
    kvtest::WriteFile(root + "/disk01/empty", "");
    std::string noise;
    for (int i = 0; i < 3000; ++i) noise += static_cast<char>((i * 7919 + i / 3) & 0xFF);
    kvtest::WriteFile(root + "/disk01/data/noise.bin", noise);
  }
  std::string dir;
};

TEST_F(KvTool, PacksATreeTheReaderReadsBack) {
  MakeTree(dir + "/src");
  for (const std::string revision : {"0", "1"}) {
    const std::string archive = dir + "/r" + revision + ".cbf";
    ASSERT_EQ(Tool({"archive", "pack", archive, dir + "/src", "--revision", revision, "--key", "0x2A"}), 0);
    const std::string bytes = kvtest::ReadFile(archive);
    BFW_Image image;
    ASSERT_EQ(BFW_OpenImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image), W_OK);
    EXPECT_EQ(image.header.orderKey, 42u);
    std::vector<std::string> names;
    for (const auto& e : image.entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"disk01\\data\\maps.cbf", "disk01\\data\\noise.bin",
                                               "disk01\\empty", "disk01\\readme.txt"}));
    EXPECT_EQ(image.entries[0].method, BF_STORE_BLOCKS);
    EXPECT_EQ(Tool({"archive", "verify", archive}), 0);
    const std::string out = dir + "/out" + revision;
    ASSERT_EQ(Tool({"archive", "extract", archive, out}), 0);
    EXPECT_EQ(Shell("diff -r '" + dir + "/src/disk01' '" + out + "/disk01' >/dev/null"), 0);
  }
}

TEST_F(KvTool, SameTreeGivesTheSameArchiveAndOverwritesOnlyWithForce) {
  MakeTree(dir + "/src");
  ASSERT_EQ(Tool({"archive", "pack", dir + "/a.cbf", dir + "/src"}), 0);
  ASSERT_EQ(Tool({"archive", "pack", dir + "/b.cbf", dir + "/src"}), 0);
  const std::string first = kvtest::ReadFile(dir + "/a.cbf");
  EXPECT_EQ(first, kvtest::ReadFile(dir + "/b.cbf"));
  EXPECT_EQ(Tool({"archive", "pack", dir + "/a.cbf", dir + "/src", "--revision", "0"}), 1);
  EXPECT_EQ(kvtest::ReadFile(dir + "/a.cbf"), first);
  EXPECT_EQ(Tool({"archive", "pack", dir + "/a.cbf", dir + "/src", "--revision", "0", "--force"}), 0);
  EXPECT_NE(kvtest::ReadFile(dir + "/a.cbf"), first);
}

TEST_F(KvTool, BadInputFailsWithAStatus) {
  MakeTree(dir + "/src");
  const std::string src = dir + "/src";
  EXPECT_EQ(Tool({"archive", "pack", dir + "/x.cbf", src, "--revision", "3"}), 2);
  EXPECT_EQ(Tool({"archive", "pack", dir + "/x.cbf", src, "--key", "-1"}), 2);
  EXPECT_EQ(Tool({"archive", "pack", dir + "/x.cbf", src, "--revision", "1", "--method", "plain"}), 1);
  EXPECT_EQ(Tool({"archive", "pack", dir + "/x.cbf", dir + "/missing"}), 1);
  EXPECT_FALSE(kvtest::FileExists(dir + "/x.cbf"));
  kvtest::WriteFile(dir + "/junk.cbf", "BIGF not really");
  EXPECT_EQ(Tool({"archive", "verify", dir + "/junk.cbf"}), 1);
  EXPECT_EQ(Tool({"archive", "list", dir + "/junk.cbf"}), 1);
  EXPECT_EQ(Tool({"lzw", "decode"}), 2);
  EXPECT_NE(Shell("printf '\\377\\377\\377' | '" + kTool + "' lzw decode --size 8 >/dev/null 2>&1"), 0);
}

// The setup program installs files of at most 4 GiB - 1 bytes (its file list's sizes are 32-bit):
// pack refuses a larger one by its size, before reading it, and leaves no archive. The file is
// sparse: 4 GiB + 5 bytes of holes.
TEST_F(KvTool, PackRefusesAFileLargerThanTheSetupProgramInstalls) {
  MakeTree(dir + "/src");
  ASSERT_EQ(Shell("truncate -s 4294967301 '" + dir + "/src/disk01/movie.bik'"), 0);
  const std::string archive = dir + "/big.cbf";
  EXPECT_EQ(Shell("'" + kTool + "' archive pack '" + archive + "' '" + dir + "/src' 2>'" + dir + "/err.txt'"), 1);
  const std::string message = kvtest::ReadFile(dir + "/err.txt");
  EXPECT_NE(message.find("movie.bik"), std::string::npos) << message;
  EXPECT_NE(message.find("4294967301 bytes"), std::string::npos) << message;
  EXPECT_NE(message.find("at most 4294967295"), std::string::npos) << message;
  EXPECT_FALSE(kvtest::FileExists(archive));
  EXPECT_FALSE(kvtest::FileExists(archive + ".partial"));
  // At the limit's side of it, a file is packed as ever.
  ASSERT_EQ(Shell("truncate -s 5 '" + dir + "/src/disk01/movie.bik'"), 0);
  EXPECT_EQ(Tool({"archive", "pack", archive, dir + "/src"}), 0);
}

// verify, cat and extract read through the setup program's reader: a block whose header claims
// more bytes than its stream gives is a fault, named by verify.
TEST_F(KvTool, DamagedBlockIsFoundByVerify) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i % 50) + "\n";
  BFW_MemorySink sink;
  BFW_ArchiveWriter writer(&sink, BFW_Options{});
  ASSERT_EQ(writer.Begin(), W_OK);
  BFW_FileInfo info;
  info.name = "Good.txt";
  ASSERT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>("fine"), 4), W_OK);
  info.name = "Maps\\Bad.txt";
  ASSERT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>(text.data()), text.size()), W_OK);
  ASSERT_EQ(writer.Finish(), W_OK);
  std::string bytes(sink.bytes.begin(), sink.bytes.end());
  const std::string archive = dir + "/damaged.cbf";
  kvtest::WriteFile(archive, bytes);
  EXPECT_EQ(Tool({"archive", "verify", archive}), 0);
  const size_t block = bytes.find("[..]");
  ASSERT_NE(block, std::string::npos);
  bytes[block + 8] = static_cast<char>(bytes[block + 8] + 1);  // U one more than the stream gives
  kvtest::WriteFile(archive, bytes);
  EXPECT_EQ(Shell("'" + kTool + "' archive verify '" + archive + "' 2>'" + dir + "/err'"), 1);
  EXPECT_NE(kvtest::ReadFile(dir + "/err").find("Maps\\Bad.txt"), std::string::npos) << kvtest::ReadFile(dir + "/err");
  EXPECT_EQ(Shell("'" + kTool + "' archive cat '" + archive + "' 'maps\\bad.txt' 2>'" + dir + "/err'"), 1);
  EXPECT_NE(kvtest::ReadFile(dir + "/err").find("damaged"), std::string::npos) << kvtest::ReadFile(dir + "/err");
  EXPECT_EQ(Shell("'" + kTool + "' archive cat '" + archive + "' good.TXT > '" + dir + "/good'"), 0);
  EXPECT_EQ(kvtest::ReadFile(dir + "/good"), "fine");
  EXPECT_EQ(Tool({"archive", "list", archive}), 0);
}

// list prints "method<TAB>size<TAB>name" per entry and nothing else, in the archive directory's
// order and the stored spelling, so scripts can cut on tabs; --verbose is for people.
TEST_F(KvTool, ListPrintsOneTabSeparatedLinePerEntry) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "line\n";
  BFW_MemorySink sink;
  BFW_ArchiveWriter writer(&sink, BFW_Options{});
  ASSERT_EQ(writer.Begin(), W_OK);
  BFW_FileInfo info;
  info.name = "zeta.txt";
  ASSERT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>(text.data()), text.size()), W_OK);
  info.name = "Maps\\Old Town.map";
  ASSERT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>("\x01\x02\x03"), 3), W_OK);
  info.name = "alpha";
  ASSERT_EQ(writer.AddFile(info, nullptr, 0), W_OK);
  ASSERT_EQ(writer.Finish(), W_OK);
  ASSERT_EQ(writer.Methods(), (std::vector<uint32_t>{BF_STORE_BLOCKS, BF_STORE_MASKED, BF_STORE_MASKED}));
  const std::string archive = dir + "/list.cbf";
  kvtest::WriteFile(archive, std::string(sink.bytes.begin(), sink.bytes.end()));

  ASSERT_EQ(Shell("'" + kTool + "' archive list '" + archive + "' > '" + dir + "/out'"), 0);
  EXPECT_EQ(kvtest::ReadFile(dir + "/out"), "blocks\t2500\tzeta.txt\nmasked\t3\tMaps\\Old Town.map\nmasked\t0\talpha\n");
  ASSERT_EQ(Shell("'" + kTool + "' archive list '" + archive + "' | cut -f3 > '" + dir + "/names'"), 0);
  EXPECT_EQ(kvtest::ReadFile(dir + "/names"), "zeta.txt\nMaps\\Old Town.map\nalpha\n");

  ASSERT_EQ(Shell("'" + kTool + "' archive list '" + archive + "' --verbose > '" + dir + "/verbose'"), 0);
  const std::string verbose = kvtest::ReadFile(dir + "/verbose");
  EXPECT_EQ(verbose.rfind("revision 1, 3 entries", 0), 0u) << verbose;
  EXPECT_EQ(verbose.find('\t'), std::string::npos) << verbose;
  EXPECT_EQ(Tool({"archive", "list", archive, "--other"}), 2);
}

// A changed byte that still reads to the full length is found by the checksum alone, in a
// stored, a masked and a block file; without the marker the same archive verifies as before.
TEST_F(KvTool, VerifyNamesTheFilesWhoseChecksumsDoNotMatch) {
  MakeTree(dir + "/src");
  struct Case {
    const char* method;
    const char* revision;
    const char* file;  // the one damaged
  };
  for (const Case c : {Case{"plain", "0", "disk01\\readme.txt"}, Case{"masked", "1", "disk01\\data\\noise.bin"},
                       Case{"blocks", "1", "disk01\\data\\maps.cbf"}}) {
    SCOPED_TRACE(c.method);
    const std::string archive = dir + "/" + c.method + ".cbf";
    ASSERT_EQ(Tool({"archive", "pack", archive, dir + "/src", "--revision", c.revision, "--method", c.method}), 0);
    EXPECT_EQ(Shell("'" + kTool + "' archive verify '" + archive + "' | grep -q 'checksums match'"), 0);
    std::string bytes = kvtest::ReadFile(archive);
    BFW_Image image;
    ASSERT_EQ(BFW_OpenImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image), W_OK);
    const BF_EntryInfo* target = nullptr;
    for (const BF_EntryInfo& e : image.entries)
      if (std::string(e.name) == c.file) target = &e;
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->method, std::string(c.method) == "plain"    ? BF_STORE_PLAIN
                              : std::string(c.method) == "masked" ? BF_STORE_MASKED
                                                                  : BF_STORE_BLOCKS);
    // In a block, the lowest bit of the stream's first byte is in its first code, a single byte:
    // the block still expands to its full length.
    const size_t at = target->dataOffset + (target->method == BF_STORE_BLOCKS ? BF_BLOCK_HEADER_SIZE : 3);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    kvtest::WriteFile(archive, bytes);
    EXPECT_EQ(Shell("'" + kTool + "' archive verify '" + archive + "' 2>'" + dir + "/err'"), 1);
    const std::string err = kvtest::ReadFile(dir + "/err");
    EXPECT_NE(err.find(std::string("'") + c.file + "' is damaged: its bytes do not give its checksum"), std::string::npos) << err;
    EXPECT_NE(err.find("1 of 4 files damaged"), std::string::npos) << err;  // the others pass
    EXPECT_EQ(Tool({"archive", "extract", archive, dir + "/out-" + c.method}), 1);

    // The same bytes without the marker: nothing to check against, read as they always were.
    for (size_t i = 0x20; i < 0x28; ++i) bytes[i] = 0;
    kvtest::WriteFile(archive, bytes);
    EXPECT_EQ(Shell("'" + kTool + "' archive verify '" + archive + "' > '" + dir + "/out'"), 0);
    EXPECT_NE(kvtest::ReadFile(dir + "/out").find("4 files, all readable\n"), std::string::npos);
  }
}

TEST_F(KvTool, PackOnSeveralThreadsWritesTheSameBytes) {
  MakeTree(dir + "/src");
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "row " + std::to_string(i * 7919 % 1009) + (i % 5 ? " grass\n" : " \x01\x7f\n");
  kvtest::WriteFile(dir + "/src/disk01/big.dat", big);  // several blocks
  ASSERT_EQ(Tool({"archive", "pack", dir + "/j1.cbf", dir + "/src", "-j", "1"}), 0);
  const std::string single = kvtest::ReadFile(dir + "/j1.cbf");
  for (const std::string threads : {"2", "3"}) {
    ASSERT_EQ(Tool({"archive", "pack", dir + "/j.cbf", dir + "/src", "-j", threads, "--force"}), 0);
    EXPECT_TRUE(kvtest::ReadFile(dir + "/j.cbf") == single) << threads;
  }
  EXPECT_EQ(Tool({"archive", "verify", dir + "/j.cbf"}), 0);
  for (const std::string bad : {"0", "x", "65"})
    EXPECT_EQ(Tool({"archive", "pack", dir + "/bad.cbf", dir + "/src", "-j", bad}), 2) << bad;
}

// --method zstd: a revision 2 archive with a dictionary trained on the files, the same bytes for
// every -j, read back by list, verify, cat and extract; the level is its own.
TEST_F(KvTool, PacksZstdArchivesTheSameOnEveryThreadCount) {
  MakeTree(dir + "/src");
  for (int i = 0; i < 60; ++i) {
    std::string text;
    for (int k = 0; k < 200 + 40 * i; ++k) text += "caravan " + std::to_string((k * 31 + i) % 211) + " salt road\n";
    kvtest::WriteFile(dir + "/src/disk01/text" + std::to_string(i) + ".txt", text);
  }
  const std::string src = dir + "/src";
  ASSERT_EQ(Tool({"archive", "pack", dir + "/z1.cbf", src, "--method", "zstd", "-j", "1"}), 0);
  const std::string single = kvtest::ReadFile(dir + "/z1.cbf");
  for (const std::string threads : {"2", "5"}) {
    ASSERT_EQ(Tool({"archive", "pack", dir + "/z.cbf", src, "--method", "zstd", "-j", threads, "--force"}), 0);
    EXPECT_TRUE(kvtest::ReadFile(dir + "/z.cbf") == single) << threads;
  }
  BFW_Image image;
  ASSERT_EQ(BFW_OpenImage(reinterpret_cast<const uint8_t*>(single.data()), single.size(), &image), W_OK);
  EXPECT_EQ(BF_Revision(image.header), 2u);
  const uint8_t* dictionary = nullptr;
  uint32_t dictionarySize = 0;
  BF_DirectoryDictionary(image.directory.data(), image.header, &dictionary, &dictionarySize);
  EXPECT_GT(dictionarySize, 0u);
  EXPECT_EQ(image.entries[0].method, BF_STORE_ZSTD);  // disk01\data\maps.cbf

  EXPECT_EQ(Tool({"archive", "verify", dir + "/z1.cbf"}), 0);
  ASSERT_EQ(Shell("'" + kTool + "' archive list '" + dir + "/z1.cbf' | grep -c '^zstd' > '" + dir + "/count'"), 0);
  EXPECT_EQ(kvtest::ReadFile(dir + "/count"), "62\n");  // all but the empty file and the readme, too small
  ASSERT_EQ(Shell("'" + kTool + "' archive cat '" + dir + "/z1.cbf' 'disk01\\data\\maps.cbf' > '" + dir + "/cat'"), 0);
  EXPECT_EQ(kvtest::ReadFile(dir + "/cat"), kvtest::ReadFile(src + "/disk01/data/maps.cbf"));
  ASSERT_EQ(Tool({"archive", "extract", dir + "/z1.cbf", dir + "/out"}), 0);
  EXPECT_EQ(Shell("diff -r '" + src + "/disk01' '" + dir + "/out/disk01' >/dev/null"), 0);

  ASSERT_EQ(Tool({"archive", "pack", dir + "/z19.cbf", src, "--method", "zstd", "--level", "19"}), 0);
  EXPECT_NE(kvtest::ReadFile(dir + "/z19.cbf"), single);
  EXPECT_EQ(Tool({"archive", "verify", dir + "/z19.cbf"}), 0);
  EXPECT_EQ(Tool({"archive", "pack", dir + "/bad.cbf", src, "--method", "zstd", "--revision", "1"}), 1);
  EXPECT_EQ(Tool({"archive", "pack", dir + "/bad.cbf", src, "--level", "5"}), 1);
  for (const std::string bad : {"0", "x", "23"})
    EXPECT_EQ(Tool({"archive", "pack", dir + "/bad.cbf", src, "--method", "zstd", "--level", bad}), 2) << bad;
  EXPECT_FALSE(kvtest::FileExists(dir + "/bad.cbf"));
}

TEST_F(KvTool, LzwStreamsRoundTripThroughThePipes) {
  ASSERT_EQ(Shell("printf ABABABA | '" + kTool + "' lzw encode > '" + dir + "/s'"), 0);
  EXPECT_EQ(kvtest::ReadFile(dir + "/s"), std::string("\x41\x84\x04\x1C\x08\x10", 6));
  ASSERT_EQ(Shell("'" + kTool + "' lzw decode --size 7 < '" + dir + "/s' > '" + dir + "/d'"), 0);
  EXPECT_EQ(kvtest::ReadFile(dir + "/d"), "ABABABA");
  EXPECT_EQ(Shell("'" + kTool + "' lzw decode --size 9 < '" + dir + "/s' > /dev/null 2>&1"), 1);
}

TEST_F(KvTool, ExtractRefusesNamesThatLeaveTheFolder) {
  BFW_MemorySink sink;
  BFW_ArchiveWriter writer(&sink, BFW_Options{});
  ASSERT_EQ(writer.Begin(), W_OK);
  BFW_FileInfo info;
  info.name = "good.txt";
  ASSERT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>("ok"), 2), W_OK);
  info.name = "..\\escaped.txt";
  ASSERT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>("no"), 2), W_OK);
  ASSERT_EQ(writer.Finish(), W_OK);
  kvtest::WriteFile(dir + "/evil.cbf", std::string(sink.bytes.begin(), sink.bytes.end()));
  EXPECT_EQ(Tool({"archive", "extract", dir + "/evil.cbf", dir + "/out"}), 1);
  EXPECT_FALSE(kvtest::FileExists(dir + "/escaped.txt"));
  EXPECT_FALSE(kvtest::FileExists(dir + "/out/good.txt"));  // nothing is written before the check
}

}  // namespace
