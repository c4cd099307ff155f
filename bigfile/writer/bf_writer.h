// Writing cbf archives: the LZW and zstd encoders that make block streams the setup program's
// decoders expand, and the archive writer (revisions 0, 1 and 2; plain, block, masked and zstd
// storage; the files' checksums).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bigfile/bf_format.h"

// Input bytes one block holds at most. Reads of 64 KB pieces that start on a block then expand
// each block straight into the reader's buffer.
inline constexpr uint32_t BFW_DEFAULT_BLOCK_LIMIT = 0x10000;

// ---- LZW encoder -----------------------------------------------------------------------------
// Holds the dictionary of the stream being written; one encoder serves any number of streams.
struct BFW_LzwEncoder;
BFW_LzwEncoder* BFW_CreateEncoder();
void BFW_DestroyEncoder(BFW_LzwEncoder* encoder);

// Encodes the longest prefix of input, at most limit bytes, that one stream can carry (a stream
// ends when its dictionary is full) and appends the stream to *out. *consumed receives the
// prefix's length. An empty input gives the end code alone.
W_Result BFW_EncodeStream(BFW_LzwEncoder* encoder, const uint8_t* input, size_t size, size_t limit,
                          std::vector<uint8_t>* out, size_t* consumed);

// Cuts input into blocks of at most blockLimit bytes and appends the block chain (12-byte block
// headers and their streams) to *out. Nothing is appended for an empty input.
W_Result BFW_EncodeBlocks(BFW_LzwEncoder* encoder, const uint8_t* input, size_t size, uint32_t blockLimit,
                          std::vector<uint8_t>* out);

// One input of BFW_EncodeChains.
struct BFW_Input {
  const uint8_t* data;
  size_t size;
};

// ---- Block encoders --------------------------------------------------------------------------
// The codec that makes one block's stream, chosen by the archive's method: LZW for
// BF_STORE_BLOCKS, zstd for BF_STORE_ZSTD. Everything around the blocks (chains, threads, the
// archive) is the same for both.
class BFW_BlockEncoder {
 public:
  virtual ~BFW_BlockEncoder() = default;
  // Encodes the longest prefix of input, at most limit bytes, that one block carries and appends
  // its stream to *out; *consumed receives the prefix's length.
  virtual W_Result EncodeBlock(const uint8_t* input, size_t size, size_t limit, std::vector<uint8_t>* out,
                               size_t* consumed) = 0;
  // A new encoder of the same codec and settings, for another thread; null without memory.
  virtual std::unique_ptr<BFW_BlockEncoder> Another() const = 0;
};

// LZW blocks through `encoder` (not owned), or through an encoder of its own when it is null.
std::unique_ptr<BFW_BlockEncoder> BFW_MakeLzwBlockEncoder(BFW_LzwEncoder* encoder = nullptr);

// zstd blocks (bigfile/bf_format.h, revision 2): every block whole up to the limit, one frame
// stating its size, at `level`, with the dictionary when it is not empty. Null when the level or
// the dictionary is not accepted (or without memory).
inline constexpr int BFW_ZSTD_DEFAULT_LEVEL = 3;
std::unique_ptr<BFW_BlockEncoder> BFW_MakeZstdBlockEncoder(int level, const std::vector<uint8_t>& dictionary);
// The levels BFW_MakeZstdBlockEncoder accepts.
int BFW_ZstdMaxLevel();

// A zstd dictionary trained on an archive's files, in archive order: the start of each, an
// equal share of what the trainer is best given (BFW_ZstdSampleShare), sized to a 32nd of the
// samples up to BFW_ZSTD_DICTIONARY_SIZE; empty when they are too few to train one. Files that
// are small and alike (texts, tables) then compress as well as they would in one stream, while
// every block stays a frame of its own. The same files give the same dictionary.
inline constexpr uint32_t BFW_ZSTD_DICTIONARY_SIZE = 0x40000;
std::vector<uint8_t> BFW_TrainZstdDictionary(const std::vector<BFW_Input>& files);
// The bytes from the start of each of `count` files that the trainer takes, until it has
// BFW_ZSTD_SAMPLE_BUDGET: inputs longer than that may be cut to it beforehand, and files past the
// budget left out (kvtool reads no more).
inline constexpr uint64_t BFW_ZSTD_SAMPLE_BUDGET = 100 * uint64_t(BFW_ZSTD_DICTIONARY_SIZE);
size_t BFW_ZstdSampleShare(size_t count);

// Appends to chains[i] the block chain of inputs[i], byte for byte what BFW_EncodeBlocks makes
// of it, encoding blocks on `threads` threads (0 and 1: the caller's only, with `encoder`; more
// threads get encoders of their own). With crcs, crcs[i] receives the CRC-32 of inputs[i],
// taken on the same threads.
W_Result BFW_EncodeChains(BFW_BlockEncoder* encoder, const BFW_Input* inputs, size_t count, uint32_t blockLimit,
                          unsigned threads, std::vector<uint8_t>* chains, uint32_t* crcs);
// The same with LZW blocks.
W_Result BFW_EncodeChains(BFW_LzwEncoder* encoder, const BFW_Input* inputs, size_t count, uint32_t blockLimit,
                          unsigned threads, std::vector<uint8_t>* chains, uint32_t* crcs);
// BFW_EncodeBlocks with any codec.
W_Result BFW_EncodeBlocks(BFW_BlockEncoder* encoder, const uint8_t* input, size_t size, uint32_t blockLimit,
                          std::vector<uint8_t>* out);

// ---- Archive writer --------------------------------------------------------------------------
// Where an archive's bytes go: appended in order, and the header written over its place at the
// start once the directory is known.
class BFW_Sink {
 public:
  virtual ~BFW_Sink() = default;
  virtual bool Append(const uint8_t* bytes, size_t count) = 0;
  virtual bool WriteAt(uint64_t offset, const uint8_t* bytes, size_t count) = 0;
};

// A sink into memory, for tests and small archives.
class BFW_MemorySink : public BFW_Sink {
 public:
  bool Append(const uint8_t* bytes, size_t count) override;
  bool WriteAt(uint64_t offset, const uint8_t* bytes, size_t count) override;
  std::vector<uint8_t> bytes;
};

struct BFW_Options {
  uint32_t revision = 1;
  // BF_STORE_BLOCKS and BF_STORE_ZSTD compress, and store a file that does not shrink plain
  // (revision 0) or masked (revisions 1 and 2). BF_STORE_PLAIN is a revision 0 method only,
  // BF_STORE_ZSTD a revision 2 one, with blocks of at most BF_ZSTD_BLOCK_MAX.
  uint32_t method = BF_STORE_BLOCKS;
  // BF_STORE_ZSTD: the level, and the archive's dictionary (none when empty; at most
  // BF_ZSTD_DICTIONARY_MAX bytes), which revision 2 stores at the directory's end.
  int zstdLevel = BFW_ZSTD_DEFAULT_LEVEL;
  std::vector<uint8_t> zstdDictionary;
  uint64_t orderKey = 0;
  uint32_t blockLimit = BFW_DEFAULT_BLOCK_LIMIT;
  // Store each file's CRC-32 in its entry and mark the archive as carrying them.
  bool checksums = true;
  // Threads that compress blocks; the archive's bytes do not depend on it.
  unsigned threads = 1;
};

struct BFW_FileInfo {
  std::string name;  // relative path, backslash as separator
  uint32_t attributes = 0x20;
  uint64_t lastWriteTime = 0;
};

struct BFW_File {
  BFW_FileInfo info;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// Writes one archive: Begin, AddFile for each file (the directory keeps this order), Finish.
// Every step returns W_OK or a code: W_ERR_PARAM for bad options or names (empty, a NUL, too
// long, a name given twice in any letter case), BF_ERR_IO when the sink fails, BF_ERR_FORMAT
// when the archive would outgrow its 32-bit fields or a file is larger than the setup program
// installs (BF_MAX_INSTALL_SIZE), W_ERR_MEMORY.
class BFW_ArchiveWriter {
 public:
  BFW_ArchiveWriter(BFW_Sink* sink, const BFW_Options& options);
  ~BFW_ArchiveWriter();
  BFW_ArchiveWriter(const BFW_ArchiveWriter&) = delete;
  BFW_ArchiveWriter& operator=(const BFW_ArchiveWriter&) = delete;

  W_Result Begin();
  W_Result AddFile(const BFW_FileInfo& info, const uint8_t* data, size_t size);
  // Adds several files as AddFile one after another would, their blocks compressed together so
  // that the threads have work while files are small. Names are checked first: one bad name
  // adds none of them. On failure *failedAt (if given) is the index of the file concerned, or
  // count when the failure is not one file's.
  W_Result AddFiles(const BFW_File* files, size_t count, size_t* failedAt = nullptr);
  W_Result Finish();

  // Method chosen for each file added so far, in order.
  const std::vector<uint32_t>& Methods() const { return m_methods; }

 private:
  W_Result iAppend(const uint8_t* bytes, size_t count);
  W_Result iAddFiles(const BFW_File* files, size_t count, size_t* failedAt);
  // The file's stored bytes and its directory entry; chain is its block chain when compressed,
  // or the masked bytes when it did not come out smaller (revisions 1 and 2).
  W_Result iStoreFile(const BFW_File& file, std::string upperName, const std::vector<uint8_t>* chain,
                      uint32_t crc);

  BFW_Sink* m_sink;
  BFW_Options m_options;
  BFW_LzwEncoder* m_encoder = nullptr;
  std::unique_ptr<BFW_BlockEncoder> m_blocks;  // the method's codec, over m_encoder for LZW
  uint64_t m_written = 0;
  uint32_t m_entryCount = 0;
  std::vector<uint8_t> m_directory;
  std::set<std::string> m_names;  // upper-cased, as the reader compares them
  std::vector<uint32_t> m_methods;
  bool m_begun = false;
  bool m_finished = false;
};
