/*
 * Builds test input for the BF_ archive library and gives each test a scratch directory to run in.
 * The free functions assemble archives, block chains and Zstandard frames by hand, so a test can
 * store sizes or counts that disagree with the data. WriteArchive goes through the real writer
 * instead. Either kind of bytes reaches disk through WriteDiskBytes, after which Start opens the
 * library and ReadAll fetches a file's content for comparison.
 */
#include "bf_fixture.h"

#include <algorithm>

#include "kv_test_support.h"
#include "platform/w_file.h"

namespace {

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
  Put32(out, uint32_t(v));
  Put32(out, uint32_t(v >> 32));
}
// Overwrites bytes that already exist; at + 4 must not exceed out.size(), as nothing checks it.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}
void Set64(std::vector<uint8_t>& out, size_t at, uint64_t v) {
  Set32(out, at, uint32_t(v));
  Set32(out, at + 4, uint32_t(v >> 32));
}

}  // namespace

// The header is reserved as zeros and filled in last, because its sizes and directory offset are
// known only once everything behind it is laid out. The deltas skew the recorded numbers, never
// the bytes: 500 bytes with a totalSizeDelta of -1 are recorded as 499.
std::vector<uint8_t> RawArchive::Bytes() const {
  std::vector<uint8_t> out(BF_HEADER_SIZE, 0);
  std::vector<uint64_t> offsets;
  for (const Entry& e : entries) {
    offsets.push_back(out.size());
    out.insert(out.end(), e.stored.begin(), e.stored.end());
  }
  const uint64_t directoryOffset = out.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    std::vector<uint8_t> body;
    Put64(body, offsets[i]);
    Put32(body, 0x20);                  // attributes
    Put64(body, 0x01D0000000000000ull);  // last write time
    // Taken from the entry as given, not from stored.size(), so the two may differ.
    Put64(body, e.size);
    Put32(body, e.reserved);
    Put32(body, e.method);
    Put32(body, 0);  // flags
    body.insert(body.end(), e.name.begin(), e.name.end());
    body.push_back(0);
    // Every nonzero revision, 2 included, takes the masked path below.
    if (revision == 0) {
      out.insert(out.end(), body.begin(), body.end());
      continue;
    }
    // Revision 1: the length word, then the body masked with the entry table; the index
    // follows each masked byte.
    const uint16_t length = uint16_t(body.size());
    Put16(out, length);
    // The fixed fields and the terminator take 41 bytes, so a 5-byte name gives length 46 (0x2E)
    // and a first index of 14. Chaining on the masked byte lets a reader undo this front to back
    // without knowing the plain text.
    unsigned index = length & 0x0F;
    for (uint8_t b : body) {
      const uint8_t masked = b ^ BF_ENTRY_MASK[index];
      out.push_back(masked);
      index = masked & 0x0F;
    }
  }
  if (revision == 2) {
    out.insert(out.end(), zstdDictionary.begin(), zstdDictionary.end());
    // The length follows the dictionary, so it is the last word of the directory, and both count
    // towards directorySize.
    Put32(out, uint32_t(int64_t(zstdDictionary.size()) + dictionaryLengthDelta));
  }
  const uint32_t directorySize = uint32_t(out.size() - directoryOffset);
  out[0] = 'B';
  out[1] = 'I';
  out[2] = 'G';
  out[3] = 'F';
  out[4] = uint8_t(revision);
  out[5] = 'Q';
  out[6] = 'V';
  out[7] = 'R';
  Set64(out, 0x08, uint64_t(int64_t(out.size()) + totalSizeDelta));
  Set32(out, 0x10, uint32_t(int64_t(entries.size()) + entryCountDelta));
  Set64(out, 0x14, directoryOffset);
  Set32(out, 0x1C, directorySize);
  std::copy(reserved.begin(), reserved.end(), out.begin() + 0x20);
  Set64(out, 0x2C, orderKey);
  return out;
}

std::vector<uint8_t> RawChain(const std::vector<RawBlock>& blocks) {
  std::vector<uint8_t> out;
  for (const RawBlock& b : blocks) {
    Put32(out, b.magic);
    // Only the recorded length moves with compressedDelta; the whole stream is still written.
    Put32(out, uint32_t(int64_t(b.stream.size()) + b.compressedDelta));
    Put32(out, b.expanded);
    out.insert(out.end(), b.stream.begin(), b.stream.end());
  }
  return out;
}

std::vector<uint8_t> ZstdFrame(uint64_t contentSize, const std::vector<ZstdFrameBlock>& blocks) {
  std::vector<uint8_t> out;
  Put32(out, 0xFD2FB528);
  if (contentSize == kNoContentSize) {
    out.push_back(0x00);  // no content size, not one segment: a window descriptor follows
    out.push_back(0x30);  // a window of 64 KB
  } else if (contentSize < 256) {
    out.push_back(0x20);  // one segment, a 1-byte content size
    out.push_back(uint8_t(contentSize));
  } else {
    // Two bytes cover 256 to 65791; a size of 300 is stored as 44.
    out.push_back(0x60);  // one segment, a 2-byte content size less 256
    Put16(out, uint16_t(contentSize - 256));
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    const ZstdFrameBlock& b = blocks[i];
    // Bit 0 marks the last block, the next two hold the type and the rest the size: a final type 0
    // block of 5 bytes gives 1 + 40 = 41, written 29 00 00. The size comes from b.size, since an
    // RLE block stores one byte but expands to many.
    const uint32_t header = (i + 1 == blocks.size() ? 1u : 0u) | uint32_t(b.type) << 1 | b.size << 3;
    for (int k = 0; k < 3; ++k) out.push_back(uint8_t(header >> (8 * k)));
    out.insert(out.end(), b.bytes.begin(), b.bytes.end());
  }
  return out;
}

std::vector<uint8_t> ZstdRawFrame(const std::string& text) {
  return ZstdFrame(text.size(), {{ZstdFrameBlock::kRaw, std::vector<uint8_t>(text.begin(), text.end()),
                                  uint32_t(text.size())}});
}

// Repeatable for a given seed. About two rounds in three add compressible text, the others 20
// noisy bytes; the final resize trims the overshoot.
std::string MixedBytes(size_t size, uint32_t seed) {
  std::string out;
  uint32_t state = seed * 2654435761u + 1;
  while (out.size() < size) {
    state = state * 1103515245u + 12345u;
    if ((state >> 16) % 3) {
      out += "tile " + std::to_string((state >> 8) % 50) + " grass;\n";
    } else {
      for (int i = 0; i < 20; ++i) {
        state = state * 1103515245u + 12345u;
        out += char(state >> 24);
      }
    }
  }
  out.resize(size);
  return out;
}

void BigFileTest::SetUp() {
  scratch_ = kvtest::MakeScratchDir("bf");
  ASSERT_FALSE(scratch_.empty());
  kvtest::SetEnv("KV_MACHINE", scratch_ + "/machine");
  dir_ = kvtest::WindowsPath(scratch_) + "\\";
  ASSERT_GT(W_GetCurrentDirectory(saved_, sizeof saved_), 0);
  ASSERT_EQ(W_SetCurrentDirectory(dir_.c_str()), W_OK);
}

// The current directory has to leave the scratch tree before that tree is removed.
void BigFileTest::TearDown() {
  BF_Exit();
  W_SetCurrentDirectory(saved_);
  kvtest::UnsetEnv("KV_MACHINE");
  kvtest::RemoveTree(scratch_);
}

bool BigFileTest::Start(uint32_t diskLookup, uint32_t diskFirst, uint32_t messages, const char* root,
                        const char* second, uint32_t requiredVersion) {
  const BF_Config config{"*.cbf", root, second, diskLookup, diskFirst, 0, messages, requiredVersion, nullptr};
  return BF_Init(&config) == 1;
}

// ASSERT_ returns from this helper alone, so the calling test carries on after a failure.
void BigFileTest::WriteDiskBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  const W_Handle file = W_FileCreate(Path(name).c_str());
  ASSERT_NE(file, 0u) << name;
  ASSERT_EQ(W_FileWrite(file, bytes.data(), uint32_t(bytes.size())), W_OK);
  W_FileClose(file);
}

void BigFileTest::WriteDiskFile(const std::string& name, const std::string& bytes) {
  WriteDiskBytes(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void BigFileTest::MakeDir(const std::string& name) { ASSERT_EQ(W_DirCreate(Path(name).c_str(), nullptr), W_OK); }

// Uses EXPECT_ because ASSERT_ cannot return from a function with a result. The sink is read only
// after Finish.
std::string BigFileTest::WriteArchive(const std::string& file, const std::vector<ArchiveFile>& files,
                                      const BFW_Options& options) {
  BFW_MemorySink sink;
  BFW_ArchiveWriter writer(&sink, options);
  EXPECT_EQ(writer.Begin(), W_OK);
  for (const ArchiveFile& f : files) {
    BFW_FileInfo info;
    info.name = f.name;
    EXPECT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size()), W_OK) << f.name;
  }
  EXPECT_EQ(writer.Finish(), W_OK);
  WriteDiskBytes(file, sink.bytes);
  return Path(file);
}

// A small piece forces many reads across the file; any read of 0 ends the loop.
std::string BigFileTest::ReadAll(const std::string& name, uint32_t piece) {
  const BF_Handle file = BF_Open(name.c_str(), 0);
  if (!file) return "<missing>";
  std::string out;
  std::vector<char> buffer(piece);
  for (;;) {
    const uint32_t got = BF_Read(file, buffer.data(), piece);
    if (got == 0) break;
    out.append(buffer.data(), got);
  }
  BF_Close(file);
  return out;
}
