// The setup program's reader. Sequential reads of a 64 MB block-stored file in the copy engine's
// 64 KB pieces and in 100- and 1-byte pieces, against a raw read of the same bytes from a plain
// disk file and against the LZW decoder expanding the same blocks from memory (the floor of any
// archived read). Mounting archives of 1,000 to 100,000 entries, names in order and shuffled,
// against parsing the same directory alone; ns_per_entry shows how the cost grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bigfile/mixed_data.h"
#include "bigfile/bigfile.h"
#include "bigfile/lzw/lzw.h"
#include "bigfile/writer/bf_writer.h"
#include "platform/w_file.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFileSize = 64 << 20;
constexpr uint32_t kPiece = 0x10000;

class FileSink : public BFW_Sink {
 public:
  explicit FileSink(const fs::path& path) : out_(path, std::ios::binary | std::ios::trunc) {}
  bool Append(const uint8_t* bytes, size_t count) override {
    out_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    return bool(out_);
  }
  bool WriteAt(uint64_t offset, const uint8_t* bytes, size_t count) override {
    const auto end = out_.tellp();
    out_.seekp(static_cast<std::streamoff>(offset));
    out_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    out_.seekp(end);
    return bool(out_);
  }

 private:
  std::ofstream out_;
};

struct Block {
  uint32_t offset, compressed, expanded;
};

// A folder of its own with the archive, the same bytes as a plain file, and the block chain
// in memory for the decoder alone.
struct Fixture {
  fs::path dir = fs::temp_directory_path() / "kv-bench-reader";
  fs::path archive = dir / "data.cbf";
  fs::path plain = dir / "data.bin";
  std::vector<uint8_t> chain;
  std::vector<Block> blocks;
  size_t size = 0;  // the mixed data comes in whole segments, a little short of 64 MB

  Fixture() {
    fs::create_directories(dir);
    const std::vector<uint8_t> data = MakeMixedData(kFileSize);
    size = data.size();
    std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    {
      FileSink sink(archive);
      BFW_ArchiveWriter writer(&sink, BFW_Options{});
      writer.Begin();
      BFW_FileInfo info;
      info.name = "data.bin";
      writer.AddFile(info, data.data(), data.size());
      writer.Finish();
    }
    BFW_LzwEncoder* encoder = BFW_CreateEncoder();
    BFW_EncodeBlocks(encoder, data.data(), data.size(), BFW_DEFAULT_BLOCK_LIMIT, &chain);
    BFW_DestroyEncoder(encoder);
    for (size_t at = 0; at < chain.size();) {
      const Block b{uint32_t(at + 12), BF_GetU32(&chain[at + 4]), BF_GetU32(&chain[at + 8])};
      blocks.push_back(b);
      at += 12 + b.compressed;
    }
    const BF_Config config{"*.cbf", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr};
    BF_Init(&config);
  }
};

const Fixture& Data() {
  static const Fixture fixture;
  return fixture;
}

void BM_Anchor_disk(benchmark::State& state) {
  const Fixture& f = Data();
  std::vector<uint8_t> buffer(kPiece);
  for (auto _ : state) {
    const W_Handle file = W_FileOpen(f.plain.string().c_str(), W_ACCESS_READ, W_OPEN_SEQUENTIAL);
    uint32_t got = 0;
    size_t total = 0;
    while (W_FileRead(file, buffer.data(), kPiece, &got) == W_OK && got) total += got;
    W_FileClose(file);
    if (total != f.size) state.SkipWithError("short plain read");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.size));
}
BENCHMARK(BM_Anchor_disk)->Unit(benchmark::kMillisecond);

void BM_Anchor_lzw(benchmark::State& state) {
  const Fixture& f = Data();
  std::vector<uint8_t> out(f.size);
  for (auto _ : state) {
    size_t at = 0;
    for (const Block& b : f.blocks) {
      LZW_Decoder* decoder = LZW_CreateDecoder(out.data() + at, b.expanded, &f.chain[b.offset], b.compressed);
      if (!LZW_Decode(decoder)) state.SkipWithError("decode failed");
      LZW_DestroyDecoder(decoder);
      at += b.expanded;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.size));
}
BENCHMARK(BM_Anchor_lzw)->Unit(benchmark::kMillisecond);

void ReadArchived(benchmark::State& state, uint32_t piece) {
  const Fixture& f = Data();
  if (BF_LoadArchive(f.archive.string().c_str(), BF_MOUNT_NORMAL) != 0) state.SkipWithError("mount failed");
  std::vector<uint8_t> buffer(piece);
  for (auto _ : state) {
    const BF_Handle file = BF_Open("data.bin", 0);
    size_t total = 0;
    while (const uint32_t got = BF_Read(file, buffer.data(), piece)) total += got;
    BF_Close(file);
    if (total != f.size) state.SkipWithError("short archived read");
  }
  BF_UnloadArchive(f.archive.string().c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.size));
}
void BM_Read64K(benchmark::State& state) { ReadArchived(state, kPiece); }
void BM_Read100(benchmark::State& state) { ReadArchived(state, 100); }
void BM_Read1(benchmark::State& state) { ReadArchived(state, 1); }
BENCHMARK(BM_Read64K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read1)->Unit(benchmark::kMillisecond);

// ---- Mounting --------------------------------------------------------------------------------

// An archive of n empty files named like a game's tree; shuffled adds them in random order.
std::string MountArchive(int64_t n, bool shuffled) {
  const fs::path path = Data().dir / ("mount-" + std::to_string(n) + (shuffled ? "-shuffled" : "-sorted") + ".cbf");
  if (fs::exists(path)) return path.string();
  std::vector<std::string> names;
  for (int64_t i = 0; i < n; ++i)
    names.push_back("DATA\\MAPS\\REGION" + std::to_string(i % 97) + "\\TILE" + std::to_string(i) + ".DAT");
  std::sort(names.begin(), names.end());
  if (shuffled) std::shuffle(names.begin(), names.end(), std::mt19937(5));
  FileSink sink(path);
  BFW_ArchiveWriter writer(&sink, BFW_Options{});
  writer.Begin();
  for (const std::string& name : names) {
    BFW_FileInfo info;
    info.name = name;
    writer.AddFile(info, nullptr, 0);
  }
  writer.Finish();
  return path.string();
}

// Parsing the directory alone: header and entries from memory with the format library.
void BM_Anchor_parse(benchmark::State& state) {
  const std::string path = MountArchive(state.range(0), true);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    BF_ArchiveHeader header;
    BF_ParseHeader(bytes.data(), bytes.size(), bytes.size(), 0, &header);
    std::vector<uint8_t> directory(bytes.begin() + header.directoryOffset,
                                   bytes.begin() + header.directoryOffset + header.directorySize);
    BF_PrepareDirectory(directory.data(), header, bytes.size());
    uint32_t cursor = 0;
    for (uint32_t i = 0; i < header.entryCount; ++i) {
      BF_EntryInfo entry;
      BF_ReadEntry(directory.data(), BF_Revision(header), &cursor, &entry);
      benchmark::DoNotOptimize(entry.name);
    }
  }
}
BENCHMARK(BM_Anchor_parse)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void Mount(benchmark::State& state, bool shuffled) {
  const std::string path = MountArchive(state.range(0), shuffled);
  for (auto _ : state) {
    if (BF_LoadArchive(path.c_str(), BF_MOUNT_NORMAL) != 0) state.SkipWithError("mount failed");
    state.PauseTiming();
    BF_UnloadArchive(path.c_str());
    state.ResumeTiming();
  }
  // Seconds per (entries x 1e-9): nanoseconds per entry.
  state.counters["ns_per_entry"] = benchmark::Counter(
      double(state.range(0)) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_MountSorted(benchmark::State& state) { Mount(state, false); }
void BM_MountShuffled(benchmark::State& state) { Mount(state, true); }
BENCHMARK(BM_MountSorted)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MountShuffled)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
