// zstd block chains on the mixed data of the LZW benchmark, cut into files as a game's tree is
// (mostly small ones, some large), with the dictionary kvtool trains on them, at level 3.
//
// The anchor is libzstd's own single-thread decode of the same 64 KB frames from memory, one
// context and the dictionary, nothing checked. Against it: the project's strict block decoder on
// the same frames, and BigFile reading every file of the archive in the copy's 64 KB pieces.
//
// The block size: BM_BlockSize/N decodes the chains cut at N bytes; its counters give their size
// against one zstd stream of all the data (what `tar --zstd` does at the same level) and against
// whole files as single frames, and the time one block costs to decode (what a random read of a
// few bytes pays). KV_BENCH_ZSTD_MB sets the data's size (default 64).
#include <benchmark/benchmark.h>
#include <zstd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bigfile/mixed_data.h"
#include "bigfile/bf_format.h"
#include "bigfile/bigfile.h"
#include "bigfile/writer/bf_writer.h"
#include "bigfile/zstd/zstd_block.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLevel = 3;
constexpr uint32_t kPiece = 0x10000;
const uint32_t kBlockSizes[] = {0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x100000};

size_t DataBytes() {
  const char* mb = std::getenv("KV_BENCH_ZSTD_MB");
  const long value = mb ? std::atol(mb) : 0;
  return size_t(value > 0 ? value : 64) << 20;
}

struct Frame {
  size_t offset;  // in the chains' bytes
  uint32_t compressed, expanded;
};

// The chains of every file cut at one block size, and where their frames lie.
struct Chains {
  std::vector<uint8_t> bytes;
  std::vector<Frame> frames;
};

struct Fixture {
  std::vector<uint8_t> data;
  std::vector<BFW_Input> files;
  std::vector<uint8_t> dictionary;
  size_t streamBytes = 0;     // one zstd stream of all the data
  size_t wholeFileBytes = 0;  // every file one frame
  std::vector<Chains> chains;  // by kBlockSizes
  fs::path dir = fs::temp_directory_path() / "kv-bench-zstd";
  fs::path archive = dir / "zstd.cbf";
  std::vector<std::string> names;

  Fixture() {
    data = MakeMixedData(DataBytes());
    // Mostly small files, some of a few hundred kilobytes, a few of megabytes.
    uint32_t state = 11;
    auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
    for (size_t at = 0; at < data.size();) {
      const uint32_t kind = next() % 100;
      size_t size = kind < 75 ? 1024 + next() % 32768 : kind < 98 ? 32768 + next() % 229376 : 262144 + next() % 3932160;
      size = std::min(size, data.size() - at);
      files.push_back({data.data() + at, size});
      at += size;
    }
    dictionary = BFW_TrainZstdDictionary(files);

    std::vector<uint8_t> out(ZSTD_compressBound(data.size()));
    streamBytes = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), kLevel);
    const auto encoder = BFW_MakeZstdBlockEncoder(kLevel, dictionary);
    for (const BFW_Input& file : files) {
      std::vector<uint8_t> chain;
      BFW_EncodeBlocks(encoder.get(), file.data, file.size, UINT32_MAX, &chain);
      wholeFileBytes += std::min(chain.size(), file.size + BF_BLOCK_HEADER_SIZE);
    }
    for (uint32_t limit : kBlockSizes) {
      Chains c;
      for (const BFW_Input& file : files) {
        const size_t start = c.bytes.size();
        BFW_EncodeBlocks(encoder.get(), file.data, file.size, limit, &c.bytes);
        for (size_t at = start; at < c.bytes.size();) {
          const Frame frame{at + BF_BLOCK_HEADER_SIZE, BF_GetU32(&c.bytes[at + 4]), BF_GetU32(&c.bytes[at + 8])};
          c.frames.push_back(frame);
          at = frame.offset + frame.compressed;
        }
      }
      chains.push_back(std::move(c));
    }

    // The archive as kvtool writes it (files that do not shrink stored masked), for the reader.
    fs::create_directories(dir);
    BFW_MemorySink sink;
    BFW_Options options;
    options.revision = 2;
    options.method = BF_STORE_ZSTD;
    options.zstdLevel = kLevel;
    options.zstdDictionary = dictionary;
    BFW_ArchiveWriter writer(&sink, options);
    writer.Begin();
    for (size_t i = 0; i < files.size(); ++i) {
      BFW_FileInfo info;
      info.name = "FILE" + std::to_string(i);
      names.push_back(info.name);
      writer.AddFile(info, files[i].data, files[i].size);
    }
    writer.Finish();
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(sink.bytes.data()), std::streamsize(sink.bytes.size()));
    const BF_Config config{"*.cbf", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr};
    BF_Init(&config);
  }

  const Chains& At(uint32_t limit) const {
    for (size_t i = 0; i < std::size(kBlockSizes); ++i)
      if (kBlockSizes[i] == limit) return chains[i];
    return chains.front();
  }
};

const Fixture& Data() {
  static const Fixture fixture;
  return fixture;
}

void Finish(benchmark::State& state) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().data.size()));
}

void BM_Anchor_zstd(benchmark::State& state) {
  const Fixture& f = Data();
  const Chains& c = f.At(BF_ZSTD_BLOCK_MAX);
  ZSTD_DCtx* context = ZSTD_createDCtx();
  ZSTD_DDict* dictionary = ZSTD_createDDict(f.dictionary.data(), f.dictionary.size());
  std::vector<uint8_t> out(BF_ZSTD_BLOCK_MAX);
  for (auto _ : state) {
    for (const Frame& frame : c.frames)
      if (ZSTD_decompress_usingDDict(context, out.data(), out.size(), &c.bytes[frame.offset], frame.compressed,
                                     dictionary) != frame.expanded)
        state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  ZSTD_freeDDict(dictionary);
  ZSTD_freeDCtx(context);
  Finish(state);
}
BENCHMARK(BM_Anchor_zstd)->Unit(benchmark::kMillisecond);

// The strict decoder (one frame, its stated size, exactly the block's length) on the same frames.
void DecodeBlocks(benchmark::State& state, uint32_t limit) {
  const Fixture& f = Data();
  const Chains& c = f.At(limit);
  ZB_Dictionary* dictionary = ZB_LoadDictionary(f.dictionary.data(), uint32_t(f.dictionary.size()));
  ZB_Decoder* decoder = ZB_CreateDecoder();
  std::vector<uint8_t> out(limit);
  for (auto _ : state) {
    for (const Frame& frame : c.frames)
      if (!ZB_DecodeBlock(decoder, dictionary, out.data(), frame.expanded, &c.bytes[frame.offset], frame.compressed))
        state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  ZB_DestroyDecoder(decoder);
  ZB_ReleaseDictionary(dictionary);
  Finish(state);
  state.counters["size_vs_stream"] = double(c.bytes.size() + f.dictionary.size()) / double(f.streamBytes);
  state.counters["size_vs_whole_files"] = double(c.bytes.size()) / double(f.wholeFileBytes);
  // Microseconds per block: the rate of a millionth of the blocks, inverted.
  state.counters["block_decode_us"] = benchmark::Counter(
      double(c.frames.size()) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_DecodeBlocks(benchmark::State& state) { DecodeBlocks(state, BF_ZSTD_BLOCK_MAX); }
BENCHMARK(BM_DecodeBlocks)->Unit(benchmark::kMillisecond);
void BM_BlockSize(benchmark::State& state) { DecodeBlocks(state, uint32_t(state.range(0))); }
BENCHMARK(BM_BlockSize)->Unit(benchmark::kMillisecond)->Arg(0x4000)->Arg(0x8000)->Arg(0x10000)->Arg(0x20000)->Arg(0x40000)->Arg(0x100000);

// BigFile reading every file of the archive whole in 64 KB pieces, as the copy does on one thread.
void BM_ReadArchive(benchmark::State& state) {
  const Fixture& f = Data();
  if (BF_LoadArchive(f.archive.string().c_str(), BF_MOUNT_NORMAL) != 0) state.SkipWithError("mount failed");
  std::vector<uint8_t> buffer(kPiece);
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& name : f.names) {
      const BF_Handle file = BF_Open(name.c_str(), 0);
      while (const uint32_t got = BF_Read(file, buffer.data(), kPiece)) total += got;
      BF_Close(file);
    }
    if (total != f.data.size()) state.SkipWithError("short read");
  }
  BF_UnloadArchive(f.archive.string().c_str());
  Finish(state);
  state.counters["archive_vs_stream"] = double(fs::file_size(f.archive)) / double(f.streamBytes);
}
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
