// The archive writer and LZW encoder, read back through the format parser and the decoder:
// exact streams for the worked examples, round trips over a table of data shapes, block cutting,
// storage choices, deterministic output and refused names.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bigfile/bf_crc.h"
#include "bigfile/lzw/lzw.h"
#include "bigfile/writer/bf_image.h"
#include "bigfile/writer/bf_writer.h"
#include "lzw_reference.h"

namespace {

// Encodes with SIZE_MAX as the input limit, so a stream ends only at the input's end or when the
// dictionary is full; `consumed` tells the two apart. The checks here are EXPECT, since gtest's
// ASSERT macros cannot be used in a function that returns a value.
std::vector<uint8_t> EncodeOne(const std::vector<uint8_t>& input, size_t* consumed = nullptr) {
  BFW_LzwEncoder* encoder = BFW_CreateEncoder();
  std::vector<uint8_t> out;
  size_t used = 0;
  EXPECT_EQ(BFW_EncodeStream(encoder, input.data(), input.size(), SIZE_MAX, &out, &used), W_OK);
  BFW_DestroyEncoder(encoder);
  if (consumed) *consumed = used;
  return out;
}

TEST(LzwEncode, WritesTheWorkedExamplesExactly) {
  // Codes are packed from the low bit up, nine bits each here: 65 ('A'), 257, then the end code
  // 256. Code 257 stands for "AA" and is used right after 'A', before a decoder has completed that
  // entry. 27 bits take 4 bytes.
  EXPECT_EQ(EncodeOne(lzwtest::Bytes("AAA")), std::vector<uint8_t>({0x41, 0x02, 0x02, 0x04}));
  // The codes are 65, 66, 257 ("AB"), 259 ("ABA") and 256. Their text lengths 1 + 1 + 2 + 3 give
  // the 7 input bytes, and 45 bits take 6 bytes.
  EXPECT_EQ(EncodeOne(lzwtest::Bytes("ABABABA")), std::vector<uint8_t>({0x41, 0x84, 0x04, 0x1C, 0x08, 0x10}));
  // Empty input still gives a stream, which holds nothing but the end code.
  EXPECT_EQ(EncodeOne({}), lzwtest::PackCodes({256}));
}

TEST(LzwEncode, StreamEndsWhenItsDictionaryIsFull) {
  std::mt19937 random(7);
  std::vector<uint8_t> noise(200000);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  size_t consumed = 0;
  const std::vector<uint8_t> stream = EncodeOne(noise, &consumed);
  ASSERT_GT(consumed, 60000u);
  // Stopping short of the input proves that the dictionary ended the stream, because EncodeOne
  // sets no other limit. It also keeps the prefix taken from `noise` below within its bounds.
  ASSERT_LT(consumed, noise.size());
  // The byte-by-byte decoder accepts it (no entry beyond the table) and gives the prefix back.
  std::vector<uint8_t> out(consumed);
  const lzwtest::RefResult ref = lzwtest::RefDecode(stream, out);
  ASSERT_TRUE(ref.ok);
  EXPECT_EQ(ref.produced, consumed);
  EXPECT_EQ(out, std::vector<uint8_t>(noise.begin(), noise.begin() + consumed));
  // The stream holds as many codes as a block may: one per data code and the end code.
  uint64_t bits = 0;
  // The loop includes LZW_MAX_DATA_CODES itself: that last round adds the width of the end code,
  // which follows the data codes.
  for (uint32_t j = 0; j <= LZW_MAX_DATA_CODES; ++j) bits += lzwtest::CodeWidth(j);
  // A last byte that is only partly used counts whole, as in the "AAA" stream: (27 + 7) / 8 = 4.
  EXPECT_EQ(stream.size(), (bits + 7) / 8);
}

struct Shape {
  const char* name;
  std::vector<uint8_t> bytes;
};

// Builds the table from a fixed seed, so two calls with the same limit give equal bytes. Both
// lambdas draw from the one generator, so adding, removing or reordering a shape changes the
// contents of those drawn after it.
std::vector<Shape> Shapes(uint32_t limit) {
  std::mt19937 random(42);
  auto noise = [&](size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(random());
    return v;
  };
  auto text = [&](size_t n) {
    static const char* words[] = {"castle ", "the ", "sword ", "of ", "Korvanta ", "north ", "gate\n", "and "};
    std::vector<uint8_t> v;
    while (v.size() < n) {
      const char* w = words[random() % 8];
      v.insert(v.end(), w, w + std::char_traits<char>::length(w));
    }
    // The last word usually runs past n. The cut makes the length exact, which the shapes of
    // `limit` and `limit + 1` bytes depend on to fall on either side of a block border.
    v.resize(n);
    return v;
  };
  std::vector<uint8_t> mixed = text(700000);
  const std::vector<uint8_t> tail = noise(300000);
  mixed.insert(mixed.end(), tail.begin(), tail.end());
  return {
      {"empty", {}},
      {"one byte", {0x5A}},
      {"exactly one block", text(limit)},
      {"one byte over a block", text(limit + 1)},
      {"incompressible", noise(3 * limit + 17)},
      {"long run", std::vector<uint8_t>(1 << 20, 0)},
      {"many blocks", mixed},
  };
}

// The finished archive, with the storage method the writer reports for each file in the order the
// files were added.
struct Written {
  std::vector<uint8_t> archive;
  std::vector<uint32_t> methods;
};

// Runs one whole writing, Begin, an AddFile for each shape, then Finish, and copies the results
// out before the writer and its sink go.
Written Write(const std::vector<Shape>& shapes, const BFW_Options& options) {
  BFW_MemorySink sink;
  BFW_ArchiveWriter writer(&sink, options);
  EXPECT_EQ(writer.Begin(), W_OK);
  for (const auto& s : shapes) {
    BFW_FileInfo info;
    info.name = std::string("disk01\\") + s.name;
    // The time comes from the size and not from a clock, so that repeated runs can give equal
    // archives and a reader can work out what to expect: the one-byte shape gets
    // 0x01D0000000000001.
    info.lastWriteTime = 0x01D0000000000000ull + s.bytes.size();
    EXPECT_EQ(writer.AddFile(info, s.bytes.data(), s.bytes.size()), W_OK) << s.name;
  }
  EXPECT_EQ(writer.Finish(), W_OK);
  return {sink.bytes, writer.Methods()};
}

// Collects the pieces handed to the callback. After a failure the returned vector holds whatever
// had been delivered by then, so callers have to look at *result as well.
std::vector<uint8_t> Expand(const std::vector<uint8_t>& archive, const BF_EntryInfo& entry, W_Result* result) {
  std::vector<uint8_t> out;
  *result = BFW_ExpandFile(archive.data(), archive.size(), entry, [&](const uint8_t* bytes, size_t count) {
    out.insert(out.end(), bytes, bytes + count);
    return true;
  });
  return out;
}

class ArchiveRoundTrip : public ::testing::Test {
 protected:
  // The decoder library is set up and shut down around each test of this fixture. If the setup
  // fails, gtest skips the test's body but still runs TearDown.
  void SetUp() override { ASSERT_EQ(LZW_Init(nullptr), W_OK); }
  void TearDown() override { LZW_Exit(); }
};

TEST_F(ArchiveRoundTrip, EveryShapeComesBackInBothRevisions) {
  const uint32_t limit = 0x8000;
  const std::vector<Shape> shapes = Shapes(limit);
  for (uint32_t revision : {0u, 1u}) {
    BFW_Options options;
    options.revision = revision;
    options.blockLimit = limit;
    options.orderKey = 99;
    const Written w = Write(shapes, options);
    BFW_Image image;
    ASSERT_EQ(BFW_OpenImage(w.archive.data(), w.archive.size(), &image), W_OK);
    EXPECT_EQ(image.header.orderKey, 99u);
    // Has to stop the test on a mismatch, because the loop indexes the entries by shape.
    ASSERT_EQ(image.entries.size(), shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
      const BF_EntryInfo& e = image.entries[i];
      const std::string name = shapes[i].name;
      EXPECT_EQ(std::string(e.name), "disk01\\" + name);
      EXPECT_EQ(e.size, shapes[i].bytes.size()) << name;
      EXPECT_EQ(e.lastWriteTime, 0x01D0000000000000ull + shapes[i].bytes.size());
      EXPECT_EQ(e.attributes, 0x20u);
      EXPECT_EQ(e.method, w.methods[i]) << name;
      // These three cannot get smaller: there is nothing to save in an empty file, a block header
      // alone is 12 bytes against one byte of data, and random bytes cost at least nine bits for
      // each code that stands for a single byte.
      const bool shrinks = name != "empty" && name != "one byte" && name != "incompressible";
      // A file that does not shrink falls back to a method its revision allows: plain in revision
      // 0, masked in revision 1, where plain is refused.
      const uint32_t unshrunk = revision == 0 ? BF_STORE_PLAIN : BF_STORE_MASKED;
      EXPECT_EQ(e.method, shrinks ? BF_STORE_BLOCKS : unshrunk) << name;
      W_Result result;
      EXPECT_EQ(Expand(w.archive, e, &result), shapes[i].bytes) << name;
      EXPECT_EQ(result, W_OK) << name;
    }
  }
}

TEST_F(ArchiveRoundTrip, BlocksRespectTheSizeLimitAndTheDictionary) {
  // Noise with a large limit: blocks end because the dictionary is full, not at the limit.
  std::mt19937 random(3);
  std::vector<uint8_t> noise(400000);
  for (auto& b : noise) b = static_cast<uint8_t>(random() % 64);  // compressible a little
  // The first limit, 65536, is reached before the dictionary fills. The second, 1048576, is larger
  // than the whole input, so there a chain of more than one block can only come from a full
  // dictionary.
  for (uint32_t limit : {0x10000u, 0x100000u}) {
    BFW_LzwEncoder* encoder = BFW_CreateEncoder();
    std::vector<uint8_t> chain;
    ASSERT_EQ(BFW_EncodeBlocks(encoder, noise.data(), noise.size(), limit, &chain), W_OK);
    BFW_DestroyEncoder(encoder);
    size_t at = 0, total = 0, blocks = 0;
    bool cutByDictionary = false;
    while (at < chain.size()) {
      // The chain must have a whole header left before its three words are read: the magic, the
      // compressed size c and the expanded size u. The stream of c bytes follows at offset 12.
      ASSERT_GE(chain.size() - at, 12u);
      ASSERT_EQ(BF_GetU32(&chain[at]), BF_BLOCK_MAGIC);
      const uint32_t c = BF_GetU32(&chain[at + 4]), u = BF_GetU32(&chain[at + 8]);
      ASSERT_LE(u, limit);
      // The last block may be short simply because the input ends, so it does not count. `total`
      // does not include the current block yet, hence total + u.
      if (total + u < noise.size() && u < limit) cutByDictionary = true;
      std::vector<uint8_t> out(u);
      LZW_Decoder* decoder = LZW_CreateDecoder(out.data(), u, &chain[at + 12], c);
      ASSERT_TRUE(LZW_Decode(decoder));
      // Both sizes in the header must be exact: the decoder fills u bytes and uses up all c bytes,
      // with none left over before the next header.
      EXPECT_EQ(LZW_GetProduced(decoder), u);
      EXPECT_EQ(LZW_GetConsumed(decoder), c);
      LZW_DestroyDecoder(decoder);
      ASSERT_TRUE(std::equal(out.begin(), out.end(), noise.begin() + total));
      total += u;
      at += 12 + c;
      ++blocks;
    }
    EXPECT_EQ(total, noise.size());
    EXPECT_EQ(cutByDictionary, limit == 0x100000u) << limit;
    EXPECT_GT(blocks, 1u);
  }
}

TEST_F(ArchiveRoundTrip, MaskedStorageHidesTheBytes) {
  const std::vector<Shape> shapes = {{"notes.txt", lzwtest::Bytes("plain text that reads back plain")}};
  BFW_Options options;
  options.method = BF_STORE_MASKED;
  const Written w = Write(shapes, options);
  const std::string stored(w.archive.begin() + 52, w.archive.begin() + 52 + shapes[0].bytes.size());
  // The word stands at both the start and the end of the text, so leaving either end unmasked
  // would show.
  EXPECT_EQ(stored.find("plain"), std::string::npos);
  BFW_Image image;
  ASSERT_EQ(BFW_OpenImage(w.archive.data(), w.archive.size(), &image), W_OK);
  W_Result result;
  EXPECT_EQ(Expand(w.archive, image.entries[0], &result), shapes[0].bytes);
  EXPECT_EQ(image.entries[0].method, BF_STORE_MASKED);
}

TEST_F(ArchiveRoundTrip, SameInputGivesTheSameBytes) {
  const std::vector<Shape> shapes = Shapes(0x4000);
  BFW_Options options;
  options.blockLimit = 0x4000;
  // Each call uses a writer and a sink of its own, so nothing carries over from the first archive
  // to the second.
  EXPECT_EQ(Write(shapes, options).archive, Write(shapes, options).archive);
}

TEST_F(ArchiveRoundTrip, CorruptBlockChainsAreRefused) {
  const std::vector<Shape> shapes = {{"text", std::vector<uint8_t>(5000, 'k')}};
  const Written w = Write(shapes, BFW_Options{});
  BFW_Image image;
  ASSERT_EQ(BFW_OpenImage(w.archive.data(), w.archive.size(), &image), W_OK);
  ASSERT_EQ(image.entries[0].method, BF_STORE_BLOCKS);
  // The first block's header starts here: magic at 0, compressed size at 4, expanded size at 8,
  // stream at 12. Each case overwrites one byte in one of these. In the stream, byte 13 holds the
  // top bit of the first nine-bit code: 0xFF turns 'k' (107) into 107 + 256 = 363, an entry that
  // cannot exist at the first code.
  const size_t block = image.entries[0].dataOffset;
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
  };
  for (const Case c : {Case{"magic", block, '{'}, Case{"compressed size", block + 7, 0x40},
                       Case{"expanded size", block + 8, 0x01}, Case{"stream", block + 13, 0xFF}}) {
    // A new copy for each case, so that one byte is wrong at a time. The entry comes from the
    // intact archive, so the directory plays no part in the refusal.
    std::vector<uint8_t> bad = w.archive;
    bad[c.at] = c.value;
    W_Result result;
    Expand(bad, image.entries[0], &result);
    EXPECT_EQ(result, BF_ERR_FORMAT) << c.name;
  }
}

TEST_F(ArchiveRoundTrip, EveryEntryCarriesTheChecksumOfItsExpandedBytes) {
  const std::vector<Shape> shapes = Shapes(0x8000);
  for (uint32_t method : {BF_STORE_PLAIN, BF_STORE_BLOCKS, BF_STORE_MASKED}) {
    for (bool checksums : {true, false}) {
      BFW_Options options;
      // Plain storage needs revision 0, since the writer's Begin refuses it in revision 1.
      options.revision = method == BF_STORE_PLAIN ? 0 : 1;
      options.method = method;
      options.blockLimit = 0x8000;
      options.checksums = checksums;
      const Written w = Write(shapes, options);
      BFW_Image image;
      ASSERT_EQ(BFW_OpenImage(w.archive.data(), w.archive.size(), &image), W_OK);
      EXPECT_EQ(BF_HasChecksums(image.header), checksums);
      for (size_t i = 0; i < shapes.size(); ++i) {
        const std::vector<uint8_t>& bytes = shapes[i].bytes;
        // The checksum sits in the entry's `reserved` field and covers the file's own bytes, so
        // the expected value is the same for all three methods. Without checksums the field is
        // zero.
        EXPECT_EQ(image.entries[i].reserved, checksums ? BF_Crc32(0, bytes.data(), bytes.size()) : 0u)
            << shapes[i].name << " method " << method;
      }
      if (!checksums) {
        // The 12 header bytes from 0x20 up to 0x2C must also be zero when checksums are off.
        EXPECT_EQ(std::vector<uint8_t>(w.archive.begin() + 0x20, w.archive.begin() + 0x2C), std::vector<uint8_t>(12, 0));
      }
    }
  }
}

// Blocks start where the previous one ended, which the threads guess ahead of time: inputs whose
// blocks end early (the dictionary fills before the limit) must give the same chains as well.
TEST_F(ArchiveRoundTrip, ThreadsGiveTheChainsOfOneThread) {
  std::mt19937 random(9);
  std::vector<uint8_t> earlyEnds(700000);
  for (auto& b : earlyEnds) b = static_cast<uint8_t>(random() % 64);
  struct Case {
    const char* name;
    uint32_t limit;
  };
  for (const Case c : {Case{"full blocks", 0x8000}, Case{"blocks cut by the dictionary", 0x40000}}) {
    std::vector<Shape> shapes;
    // Moving out of the table is fine, as the temporary vector lives until the loop ends. The size
    // test drops two shapes: the long run of 1048576 bytes and "many blocks", which has exactly
    // 1000000.
    for (Shape& s : Shapes(c.limit))
      if (s.bytes.size() < 1000000) shapes.push_back(std::move(s));  // the megabyte shapes add nothing here
    // Has to be the last shape, because the check for early ends below reads expected.back(). It
    // also has to come before the inputs are built: they point into the shapes' bytes.
    shapes.push_back({"early ends", earlyEnds});
    std::vector<BFW_Input> inputs;
    std::vector<std::vector<uint8_t>> expected;
    BFW_LzwEncoder* encoder = BFW_CreateEncoder();
    for (const Shape& s : shapes) {
      inputs.push_back({s.bytes.data(), s.bytes.size()});
      expected.emplace_back();
      ASSERT_EQ(BFW_EncodeBlocks(encoder, s.bytes.data(), s.bytes.size(), c.limit, &expected.back()), W_OK);
    }
    // Whether the case holds what it is named for: a block shorter than the limit before the last.
    bool endsEarly = false;
    // Walks the chain by its headers. `total` already includes the current block here, so total <
    // earlyEnds.size() leaves out the last block, which may be short for want of input.
    for (size_t at = 0, total = 0; at < expected.back().size();) {
      const uint32_t u = BF_GetU32(&expected.back()[at + 8]);
      total += u;
      endsEarly = endsEarly || (u < c.limit && total < earlyEnds.size());
      at += BF_BLOCK_HEADER_SIZE + BF_GetU32(&expected.back()[at + 4]);
    }
    // Shows that both situations really occur: with 0x8000 each block but the last is full, with
    // 0x40000 at least one ends sooner.
    EXPECT_EQ(endsEarly, c.limit == 0x40000) << c.name;
    for (unsigned threads : {1u, 2u, 3u}) {
      std::vector<std::vector<uint8_t>> chains(shapes.size());
      std::vector<uint32_t> crcs(shapes.size());
      // The encoder that made the expected chains is used again for each thread count, so state
      // left over from an earlier call must not change the output. Chains and checksums come back
      // by input index, whichever thread made them.
      ASSERT_EQ(BFW_EncodeChains(encoder, inputs.data(), inputs.size(), c.limit, threads, chains.data(), crcs.data()),
                W_OK);
      for (size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_TRUE(chains[i] == expected[i]) << c.name << ": " << shapes[i].name << ", " << threads << " threads";
        EXPECT_EQ(crcs[i], BF_Crc32(0, inputs[i].data, inputs[i].size)) << shapes[i].name;
      }
    }
    BFW_DestroyEncoder(encoder);
  }
}

TEST_F(ArchiveRoundTrip, ArchiveBytesDoNotDependOnThreadsOrBatches) {
  const std::vector<Shape> shapes = Shapes(0x4000);
  BFW_Options options;
  options.blockLimit = 0x4000;
  const std::vector<uint8_t> single = Write(shapes, options).archive;
  options.threads = 2;
  EXPECT_TRUE(Write(shapes, options).archive == single);
  // All files in one batch.
  BFW_MemorySink sink;
  BFW_ArchiveWriter writer(&sink, options);
  ASSERT_EQ(writer.Begin(), W_OK);
  std::vector<BFW_File> files;
  // Names and times must be made just as Write makes them, or the archives would differ for that
  // reason alone. `data` points into `shapes`, which has to outlive AddFiles.
  for (const Shape& s : shapes) {
    BFW_File file;
    file.info.name = std::string("disk01\\") + s.name;
    file.info.lastWriteTime = 0x01D0000000000000ull + s.bytes.size();
    file.data = s.bytes.data();
    file.size = s.bytes.size();
    files.push_back(file);
  }
  ASSERT_EQ(writer.AddFiles(files.data(), files.size()), W_OK);
  ASSERT_EQ(writer.Finish(), W_OK);
  EXPECT_TRUE(sink.bytes == single);
}

TEST(ArchiveWriter, ABatchWithABadNameAddsNothingAndSaysWhich) {
  BFW_MemorySink sink;
  BFW_Options options;
  options.threads = 2;
  BFW_ArchiveWriter writer(&sink, options);
  ASSERT_EQ(writer.Begin(), W_OK);
  const uint8_t byte = 1;
  std::vector<BFW_File> files(3);
  files[0].info.name = "a.txt";
  files[1].info.name = "b.txt";
  files[2].info.name = "A.TXT";  // the first name again
  for (BFW_File& f : files) {
    f.data = &byte;
    f.size = 1;
  }
  // 99 is no index in the batch, so reading 2 afterwards shows that the call set it.
  size_t failed = 99;
  EXPECT_EQ(writer.AddFiles(files.data(), files.size(), &failed), W_ERR_PARAM);
  EXPECT_EQ(failed, 2u);
  EXPECT_TRUE(writer.Methods().empty());
  // The same first two entries go in again without the clash. Their success shows that the refused
  // batch left none of its names behind as taken.
  files.pop_back();
  EXPECT_EQ(writer.AddFiles(files.data(), files.size(), &failed), W_OK);
  EXPECT_EQ(writer.Methods().size(), 2u);
  EXPECT_EQ(writer.Finish(), W_OK);
}

// The setup program's file list carries 32-bit sizes: a larger file is refused before any of
// its bytes are touched (here there are none behind the first), and the archive stays whole.
TEST(ArchiveWriter, RefusesAFileLargerThanTheSetupProgramInstalls) {
  // With a 32-bit size_t the size used below could not be expressed, so the test does nothing
  // there.
  if constexpr (sizeof(size_t) > 4) {
    for (const uint32_t method : {BF_STORE_BLOCKS, BF_STORE_PLAIN}) {
      SCOPED_TRACE(method);
      BFW_MemorySink sink;
      BFW_Options options;
      // Revision 0 lets both methods in the list run, as plain storage is refused in revision 1.
      options.revision = 0;
      options.method = method;
      BFW_ArchiveWriter writer(&sink, options);
      ASSERT_EQ(writer.Begin(), W_OK);
      const uint8_t byte = 1;
      std::vector<BFW_File> files(2);
      files[0].info.name = "Disk01\\Small.bin";
      files[0].data = &byte;
      files[0].size = 1;
      files[1].info.name = "Disk01\\Movie.bik";
      files[1].data = &byte;
      files[1].size = static_cast<size_t>(BF_MAX_INSTALL_SIZE + 1);
      size_t failed = 99;
      EXPECT_EQ(writer.AddFiles(files.data(), files.size(), &failed), BF_ERR_FORMAT);
      EXPECT_EQ(failed, 1u);
      EXPECT_TRUE(writer.Methods().empty());
      EXPECT_EQ(writer.AddFile(files[1].info, &byte, files[1].size), BF_ERR_FORMAT);
      // The small file was part of the refused batch, yet its name is still free, and the writer
      // can go on and finish.
      EXPECT_EQ(writer.AddFile(files[0].info, &byte, 1), W_OK);
      EXPECT_EQ(writer.Finish(), W_OK);
    }
  }
}

TEST(ArchiveWriter, RefusesBadNamesAndOptions) {
  BFW_MemorySink sink;
  BFW_ArchiveWriter writer(&sink, BFW_Options{});
  ASSERT_EQ(writer.Begin(), W_OK);
  const uint8_t byte = 1;
  BFW_FileInfo info;
  info.name = "Disk01\\Maps.cbf";
  EXPECT_EQ(writer.AddFile(info, &byte, 1), W_OK);
  // The same name in different case counts as a duplicate.
  info.name = "DISK01\\maps.CBF";
  EXPECT_EQ(writer.AddFile(info, &byte, 1), W_ERR_PARAM);
  info.name = "";
  EXPECT_EQ(writer.AddFile(info, &byte, 1), W_ERR_PARAM);
  // The explicit length keeps the zero byte inside the name. Built from the literal alone, the
  // string would end at the zero and be just "a".
  info.name = std::string("a\0b", 3);
  EXPECT_EQ(writer.AddFile(info, &byte, 1), W_ERR_PARAM);
  info.name = std::string(BF_NAME_MAX_REV1 + 1, 'n');
  EXPECT_EQ(writer.AddFile(info, &byte, 1), W_ERR_PARAM);
  EXPECT_EQ(writer.Finish(), W_OK);
  // Only the first name was taken; the four refusals added no entry and did not keep Finish from
  // succeeding.
  EXPECT_EQ(writer.Methods().size(), 1u);

  BFW_Options plainInRevision1;
  plainInRevision1.method = BF_STORE_PLAIN;
  BFW_ArchiveWriter refused(&sink, plainInRevision1);
  // Options are checked in Begin, since the constructor has no result to return.
  EXPECT_EQ(refused.Begin(), W_ERR_PARAM);
}

}  // namespace
