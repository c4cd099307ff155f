// The reader's tests: a scratch folder made the current directory, BigFile started with a chosen
// configuration, archives written there by the project's writer or laid out byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bigfile/bf_format.h"
#include "bigfile/bigfile.h"
#include "bigfile/writer/bf_writer.h"

// An archive laid out byte by byte from the format's tables, without the project's writer:
// the header, the stored data as given, and the directory after it.
class RawArchive {
 public:
  struct Entry {
    std::string name;
    uint32_t method = BF_STORE_PLAIN;
    std::vector<uint8_t> stored;  // the bytes as they stand in the archive
    uint64_t size = 0;            // the size the reader sees
    uint32_t reserved = 0;        // the entry's reserved word
  };
  uint32_t revision = 0;
  std::array<uint8_t, 12> reserved{};  // the header's reserved bytes
  uint64_t orderKey = 0;
  int64_t totalSizeDelta = 0;  // added to the true total size in the header
  int64_t entryCountDelta = 0;
  std::vector<Entry> entries;
  // Revision 2: the zstd dictionary at the directory's end, and what is added to its true length
  // in the length word after it.
  std::vector<uint8_t> zstdDictionary;
  int64_t dictionaryLengthDelta = 0;

  std::vector<uint8_t> Bytes() const;
};

// A zstd frame laid out by hand from the frame format, without the codec's encoder: the magic,
// the frame header (one segment, the content size unless told otherwise), then its blocks, each
// a 3-byte block header and its content. Raw blocks carry their bytes, RLE blocks one byte that
// stands `size` times; type 3 is the format's reserved block type.
struct ZstdFrameBlock {
  enum Type : uint32_t { kRaw = 0, kRle = 1, kReserved = 3 };
  Type type;
  std::vector<uint8_t> bytes;  // raw: the content; RLE: the one byte
  uint32_t size;               // the block's size field (for raw, normally bytes.size())
};
inline constexpr uint64_t kNoContentSize = ~uint64_t{0};
std::vector<uint8_t> ZstdFrame(uint64_t contentSize, const std::vector<ZstdFrameBlock>& blocks);
// A frame of one raw block holding `text`.
std::vector<uint8_t> ZstdRawFrame(const std::string& text);

// The block bytes of a chain: a 12-byte header per block, then its stream.
struct RawBlock {
  std::vector<uint8_t> stream;
  uint32_t expanded;
  uint32_t magic = BF_BLOCK_MAGIC;
  int64_t compressedDelta = 0;  // added to the stream's true length in the header
};
std::vector<uint8_t> RawChain(const std::vector<RawBlock>& blocks);

// The two worked examples of the LZW stream.
inline const std::vector<uint8_t> kStreamAAA = {0x41, 0x02, 0x02, 0x04};
inline const std::vector<uint8_t> kStreamABABABA = {0x41, 0x84, 0x04, 0x1C, 0x08, 0x10};

struct ArchiveFile {
  std::string name;
  std::string bytes;
};

class BigFileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The system's configuration unless told otherwise.
  bool Start(uint32_t diskLookup = 1, uint32_t diskFirst = 1, uint32_t messages = 0, const char* root = nullptr,
             const char* second = nullptr, uint32_t requiredVersion = 0);
  // Windows path of a name in the scratch folder.
  std::string Path(const std::string& name) const { return dir_ + name; }
  void WriteDiskFile(const std::string& name, const std::string& bytes);
  void WriteDiskBytes(const std::string& name, const std::vector<uint8_t>& bytes);
  void MakeDir(const std::string& name);
  // Writes an archive with the project's writer; returns its path.
  std::string WriteArchive(const std::string& file, const std::vector<ArchiveFile>& files,
                           const BFW_Options& options = BFW_Options{});
  // Whole content through BF_Open/BF_Read in pieces of `piece` bytes; "<missing>" if it does not open.
  static std::string ReadAll(const std::string& name, uint32_t piece = 0x10000);

  std::string scratch_;  // host path
  std::string dir_;      // the scratch folder as a Windows path, with a final backslash
  char saved_[260] = "";
};

// Deterministic bytes that compress somewhat: text runs and noise.
std::string MixedBytes(size_t size, uint32_t seed);
