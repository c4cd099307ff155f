// The cbf format from its tables: a header and directory entries of both revisions laid out byte
// by byte here (not by the writer), the two masks, and the refusal of hostile headers and
// directories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bigfile/bf_format.h"

namespace {

// Appends the low `bytes` bytes of `value`, lowest first, whatever the host's byte order: Put(out,
// 0x1234, 2) adds 34 12. Higher bits are dropped without notice.
void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
// Overwrites a little-endian field in place and never grows the vector, so at + bytes must stay
// within its size; the indexing is unchecked.
void Poke(std::vector<uint8_t>& out, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Numbers are all held as 64 bits; PlainEntry decides how many bytes of each reach the archive.
// The member order matters, because kEntries fills it by position.
struct RawEntry {
  uint64_t offset, attributes, time, size, reserved, method, flags;
  std::string name;
};

// A revision 0 entry: offset 8, attributes 4, time 8, size 8, reserved 4, method 4, flags 4, name.
std::vector<uint8_t> PlainEntry(const RawEntry& e) {
  // The fixed fields take 8+4+8+8+4+4+4 = 40 bytes and the name's zero one more, which gives the
  // 41 that the directory tests below add to a name's length.
  std::vector<uint8_t> out;
  Put(out, e.offset, 8);
  Put(out, e.attributes, 4);
  Put(out, e.time, 8);
  Put(out, e.size, 8);
  Put(out, e.reserved, 4);
  Put(out, e.method, 4);
  Put(out, e.flags, 4);
  out.insert(out.end(), e.name.begin(), e.name.end());
  out.push_back(0);
  return out;
}

// A revision 1 entry: the length word, then the plain body masked with the running index.
std::vector<uint8_t> MaskedEntry(const RawEntry& e) {
  std::vector<uint8_t> body = PlainEntry(e);
  std::vector<uint8_t> out;
  // The length counts the body with its final zero but not this word itself, and it stands
  // unmasked. For the name "a" it is 42 = 0x2A, so masking starts at index 0xA.
  Put(out, body.size(), 2);
  unsigned index = body.size() & 0x0F;
  for (uint8_t b : body) {
    const uint8_t masked = b ^ BF_ENTRY_MASK[index];
    out.push_back(masked);
    // The next index comes from the masked byte, not the plain one, so a reader can follow the
    // same chain from the stored bytes alone.
    index = masked & 0x0F;
  }
  return out;
}

// header (52 bytes) + data + directory of the given entries.
std::vector<uint8_t> Archive(uint8_t revision, const std::string& data, const std::vector<RawEntry>& entries,
                             uint64_t key = 0) {
  std::vector<uint8_t> directory;
  for (const auto& e : entries) {
    const std::vector<uint8_t> bytes = revision == 0 ? PlainEntry(e) : MaskedEntry(e);
    directory.insert(directory.end(), bytes.begin(), bytes.end());
  }
  // The revision is the low byte of the version word, so revision 0 reads back as 0x52565100.
  std::vector<uint8_t> out = {'B', 'I', 'G', 'F', revision, 'Q', 'V', 'R'};
  // The fields from here on stand at 0x08 total size, 0x10 entry count, 0x14 directory offset,
  // 0x1C directory size, 0x20 reserved and 0x2C order key, ending at 52. The tests poke these
  // offsets directly, so a change of order or width here must be carried over to them.
  Put(out, 52 + data.size() + directory.size(), 8);
  Put(out, entries.size(), 4);
  Put(out, 52 + data.size(), 8);
  Put(out, directory.size(), 4);
  for (int i = 0; i < 12; ++i) out.push_back(static_cast<uint8_t>(0xA0 + i));
  Put(out, key, 8);
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), directory.begin(), directory.end());
  return out;
}

// Offsets and sizes cover kData without gaps: 5 bytes at 52, 3 at 57 and 4 at 60, ending at 64
// where the directory starts. A change to kData's length must be matched here.
const std::vector<RawEntry> kEntries = {
    {52, 0x21, 0x01D9A1B2C3D4E5F6ull, 5, 0x11223344, 0, 0x55667788, "DISK01\\readme.txt"},
    {57, 0x20, 0x0102030405060708ull, 3, 0, 1, 0, "a"},
    {60, 0x01, 0, 4, 7, 2, 9, "Data\\x.bin"},
};
const std::string kData = "HelloABCxyzw";

// A result of -1 means that its step did not run: after a refused header, `directory` is still -1.
struct Parsed {
  W_Result header = -1, directory = -1;
  BF_ArchiveHeader h{};
  std::vector<BF_EntryInfo> entries;
  std::vector<uint8_t> dir;
};

// Takes an archive through the reader's steps in order: header, directory check, then one entry
// after another. It stops at the first refusal, so a test can tell which step refused.
Parsed Parse(const std::vector<uint8_t>& archive, uint32_t required = 0) {
  Parsed p;
  p.header = BF_ParseHeader(archive.data(), archive.size(), archive.size(), required, &p.h);
  if (p.header != W_OK) return p;
  // This range is only valid because the header passed; a directory reaching beyond the file has
  // been refused by then, and the copy would otherwise run past the archive's end.
  p.dir.assign(archive.begin() + p.h.directoryOffset, archive.begin() + p.h.directoryOffset + p.h.directorySize);
  p.directory = BF_PrepareDirectory(p.dir.data(), p.h, archive.size());
  // BF_ReadEntry's loop below checks no status, so entries may be read only from a directory that
  // was accepted.
  if (p.directory != W_OK) return p;
  uint32_t cursor = 0;
  for (uint32_t i = 0; i < p.h.entryCount; ++i) {
    BF_EntryInfo e;
    BF_ReadEntry(p.dir.data(), BF_Revision(p.h), &cursor, &e);
    p.entries.push_back(e);
  }
  // The cursor must land exactly on the directory's end: in the archives built here nothing
  // follows the last entry, so a wrong entry length shows up even if the fields looked right.
  EXPECT_EQ(cursor, p.h.directorySize);
  return p;
}

TEST(BigFileFormat, HeaderFieldsStandAtTheirOffsets) {
  const std::vector<uint8_t> archive = Archive(0, kData, kEntries, 0x8877665544332211ull);
  const Parsed p = Parse(archive);
  ASSERT_EQ(p.header, W_OK);
  EXPECT_EQ(p.h.magic, 0x46474942u);
  EXPECT_EQ(p.h.version, 0x52565100u);
  EXPECT_EQ(p.h.totalSize, archive.size());
  EXPECT_EQ(p.h.entryCount, 3u);
  EXPECT_EQ(p.h.directoryOffset, 52u + kData.size());
  // First and last of the twelve bytes A0 to AB, which pins both ends of the reserved field.
  EXPECT_EQ(p.h.reserved[0], 0xA0);
  EXPECT_EQ(p.h.reserved[11], 0xAB);
  EXPECT_EQ(p.h.orderKey, 0x8877665544332211ull);
  // The writer's side lays out the same bytes.
  uint8_t encoded[BF_HEADER_SIZE];
  BF_EncodeHeader(p.h, encoded);
  EXPECT_EQ(std::vector<uint8_t>(encoded, encoded + BF_HEADER_SIZE),
            std::vector<uint8_t>(archive.begin(), archive.begin() + BF_HEADER_SIZE));
}

TEST(BigFileFormat, EntriesOfBothRevisionsReadTheirFields) {
  for (uint8_t revision : {0, 1}) {
    const Parsed p = Parse(Archive(revision, kData, kEntries));
    ASSERT_EQ(p.directory, W_OK) << int(revision);
    ASSERT_EQ(p.entries.size(), kEntries.size());
    for (size_t i = 0; i < kEntries.size(); ++i) {
      const RawEntry& raw = kEntries[i];
      const BF_EntryInfo& e = p.entries[i];
      EXPECT_EQ(e.dataOffset, raw.offset);
      EXPECT_EQ(e.attributes, raw.attributes);
      EXPECT_EQ(e.lastWriteTime, raw.time);
      EXPECT_EQ(e.size, raw.size);
      EXPECT_EQ(e.reserved, raw.reserved);
      EXPECT_EQ(e.flags, raw.flags);
      EXPECT_EQ(std::string(e.name), raw.name);
      EXPECT_EQ(e.nameLength, raw.name.size());
      // No file is plain in revision 1.
      EXPECT_EQ(e.method, revision == 1 && raw.method == 0 ? BF_STORE_MASKED : raw.method);
    }
  }
}

TEST(BigFileFormat, EntryMaskFollowsTheMaskedBytes) {
  // L = 0x2B starts at index 0xB; each next index is the low nibble of the masked byte.
  const uint8_t plain[3] = {0x00, 0x10, 0xFF};
  uint8_t body[3] = {plain[0], plain[1], plain[2]};
  // The length 0x2B only picks the starting index here; the number of bytes masked is the separate
  // 3.
  BF_MaskEntry(body, 3, 0x2B);
  // The plain byte is zero, so what is stored is the mask byte itself.
  EXPECT_EQ(body[0], BF_ENTRY_MASK[0xB]);
  EXPECT_EQ(body[1], 0x10 ^ BF_ENTRY_MASK[body[0] & 0x0F]);
  EXPECT_EQ(body[2], 0xFF ^ BF_ENTRY_MASK[body[1] & 0x0F]);
  BF_UnmaskEntry(body, 3, 0x2B);
  EXPECT_EQ(std::vector<uint8_t>(body, body + 3), std::vector<uint8_t>(plain, plain + 3));
}

TEST(BigFileFormat, ContentMaskIsTheStatedFormula) {
  for (unsigned s : {0u, 1u, 0x5Au, 0xFFu}) {
    for (unsigned b = 0; b < 256; ++b) {
      // The sum may wrap below zero, and & 0xFF brings it back to one byte before the XOR. With s
      // = 0 only the subtraction is left; with s = 0xFF every bit is inverted at the end.
      const uint8_t expected = static_cast<uint8_t>(((b - BF_CONTENT_MASK + s) & 0xFF) ^ s);
      ASSERT_EQ(BF_UnmaskByte(static_cast<uint8_t>(b), static_cast<uint8_t>(s)), expected);
      const uint8_t masked = BF_MaskByte(static_cast<uint8_t>(b), static_cast<uint8_t>(s));
      // Getting all 256 values back for a given s also shows that no two plain bytes share a
      // masked one.
      ASSERT_EQ(BF_UnmaskByte(masked, static_cast<uint8_t>(s)), b);
    }
  }
}

TEST(BigFileFormat, BadHeadersAreRefused) {
  const std::vector<uint8_t> good = Archive(0, kData, kEntries);
  struct Case {
    const char* name;
    size_t at;
    uint64_t value;
    int bytes;
  };
  // Each case spoils one field of a good header. The total size must match exactly, so one byte
  // either way is refused. The directory offset case keeps the directory's size, so a start 10
  // bytes before the end makes it run past the file.
  const Case cases[] = {
      {"magic", 0, 'B' | 'I' << 8 | 'G' << 16 | 'G' << 24, 4},
      {"revision 3", 4, 3, 1},
      {"letters", 5, 'X', 1},
      {"total size one less", 8, good.size() - 1, 8},
      {"total size one more", 8, good.size() + 1, 8},
      {"directory beyond the file", 0x14, good.size() - 10, 8},
      {"directory size beyond the file", 0x1C, 0x10000, 4},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = good;
    Poke(bad, c.at, c.value, c.bytes);
    EXPECT_EQ(Parse(bad).header, BF_ERR_FORMAT) << c.name;
  }
  // One byte short of the 52-byte header.
  EXPECT_EQ(Parse(std::vector<uint8_t>(good.begin(), good.begin() + 51)).header, BF_ERR_FORMAT);
  EXPECT_EQ(Parse(good, 0x52565101).header, BF_ERR_FORMAT);  // revision 1 required
  EXPECT_EQ(Parse(good, 0x52565100).header, W_OK);
}

// Every case must keep a valid header, so that the refusal comes from the directory check. Each
// damages one thing, and a single bad entry is enough to refuse the whole directory.
TEST(BigFileFormat, HostileDirectoriesAreRefusedWhole) {
  for (uint8_t revision : {0, 1}) {
    const std::vector<uint8_t> good = Archive(revision, kData, kEntries);
    const uint32_t fileSize = static_cast<uint32_t>(good.size());
    const size_t dirAt = 52 + kData.size();
    const size_t lengthWord = revision == 1 ? 2 : 0;
    // Size of the first entry, and so the second one's distance from the directory's start: 41 +
    // 17 = 58 in revision 0, and 60 with the length word in revision 1.
    const size_t firstSize = lengthWord + 41 + kEntries[0].name.size();
    struct Case {
      const char* name;
      std::vector<uint8_t> archive;
    };
    std::vector<Case> cases;
    auto with = [&](const char* name, auto change) {
      std::vector<uint8_t> a = good;
      change(a);
      cases.push_back({name, a});
    };
    // Rebuilds the archive instead of poking it, since in revision 1 a changed body byte has to be
    // masked again along with those after it. The name stays the same, so the archive keeps its
    // length and limits computed from fileSize still hold.
    auto withEntry = [&](const char* name, RawEntry changed) {
      std::vector<RawEntry> entries = kEntries;
      entries[1] = changed;
      cases.push_back({name, Archive(revision, kData, entries)});
    };
    with("count larger than the bytes hold", [&](auto& a) { Poke(a, 0x10, 1000, 4); });
    with("one entry more than there are", [&](auto& a) { Poke(a, 0x10, 4, 4); });
    // The second entry is left 30 bytes, fewer than its fixed fields alone need.
    with("entries run past the directory size", [&](auto& a) { Poke(a, 0x1C, firstSize + 30, 4); });
    with("last name without a terminator", [&](auto& a) { a.at(a.size() - 1) = 'X'; });
    RawEntry e = kEntries[1];
    // Every case starts again from kEntries[1], so that changes do not add up.
    e.offset = fileSize + 1;
    withEntry("data offset beyond the file", e);
    e = kEntries[1];
    e.method = BF_STORE_MASKED;
    e.size = fileSize;
    withEntry("masked data beyond the file", e);
    e = kEntries[1];
    e.method = BF_STORE_PLAIN;
    e.size = 5;
    // The data starts inside the file, but 3 of its 5 bytes would lie beyond the end.
    e.offset = fileSize - 2;
    withEntry("plain data running past the end", e);
    e = kEntries[1];
    // The entry keeps its method 1; 11 bytes remain, one fewer than a block header takes.
    e.offset = fileSize - 11;
    withEntry("block chain with no room for a block header", e);
    if (revision == 1) {
      // Pokes the second entry's length word, which is stored unmasked: first a length far beyond
      // the directory, then one below the 41 bytes of the smallest body.
      with("length word past the directory", [&](auto& a) { Poke(a, dirAt + firstSize, 0xFFF0, 2); });
      with("body too short for the fixed part", [&](auto& a) { Poke(a, dirAt + firstSize, 20, 2); });
    }
    for (const auto& c : cases) {
      const Parsed p = Parse(c.archive);
      EXPECT_EQ(p.header, W_OK) << c.name;
      EXPECT_EQ(p.directory, BF_ERR_FORMAT) << c.name << " revision " << int(revision);
    }
  }
}

TEST(BigFileFormat, EmptyDirectoryAndEmptyNamesPass) {
  // The archive is the 52-byte header alone, with a directory of size 0 starting at the file's
  // very end.
  EXPECT_EQ(Parse(Archive(1, "", {})).directory, W_OK);
  // An empty name is the merged directory's refusal, not the format's.
  std::vector<RawEntry> entries = {{52, 0x20, 0, 0, 0, 0, 0, ""}};
  const Parsed p = Parse(Archive(0, "", entries));
  ASSERT_EQ(p.directory, W_OK);
  EXPECT_EQ(p.entries.at(0).nameLength, 0u);
}

}  // namespace

// Archives with checksums say so with the eight bytes "CRC32 v1" at 0x20, the start of the
// reserved field; anything else there (the plain format leaves it uninterpreted) says nothing.
TEST(BigFileFormat, ChecksumMarkerIsTheFirstEightReservedBytes) {
  const std::string marker = "CRC32 v1";
  std::vector<uint8_t> marked = Archive(0, kData, kEntries);  // reserved bytes A0..AB
  EXPECT_FALSE(BF_HasChecksums(Parse(marked).h));
  for (size_t i = 0; i < marker.size(); ++i) marked[0x20 + i] = static_cast<uint8_t>(marker[i]);
  ASSERT_EQ(Parse(marked).header, W_OK);
  EXPECT_TRUE(BF_HasChecksums(Parse(marked).h));  // the last four reserved bytes do not matter

  for (size_t i = 0; i < 12; ++i) {
    std::vector<uint8_t> near = marked;
    near[0x20 + i] ^= 0x01;
    // One flipped bit in any of the first eight bytes loses the marker, while the last four bytes
    // may hold anything.
    EXPECT_EQ(BF_HasChecksums(Parse(near).h), i >= 8) << "byte " << i;
  }
  std::vector<uint8_t> shifted = Archive(0, kData, kEntries);
  // The marker starts one byte late, so 0x20 still holds A0: the marker is looked for only at the
  // field's start.
  for (size_t i = 0; i < marker.size(); ++i) shifted[0x21 + i] = static_cast<uint8_t>(marker[i]);
  EXPECT_FALSE(BF_HasChecksums(Parse(shifted).h));
  std::vector<uint8_t> zeros = Archive(0, kData, kEntries);
  std::fill(zeros.begin() + 0x20, zeros.begin() + 0x2C, 0);
  EXPECT_FALSE(BF_HasChecksums(Parse(zeros).h));

  // The writer's side sets the marker and zeroes the rest of the field.
  BF_ArchiveHeader header = Parse(zeros).h;
  BF_SetChecksumMarker(&header);
  uint8_t encoded[BF_HEADER_SIZE];
  BF_EncodeHeader(header, encoded);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(encoded) + 0x20, 12), marker + std::string(4, '\0'));
  // From 0x2C on stands the order key, which setting the marker must leave alone.
  EXPECT_EQ(std::vector<uint8_t>(encoded + 0x2C, encoded + BF_HEADER_SIZE),
            std::vector<uint8_t>(zeros.begin() + 0x2C, zeros.begin() + BF_HEADER_SIZE));
}
