// Expanding LZW blocks, the work of every archived file the installer copies: against memcpy of
// the same output (the floor) and zlib's inflate of the same data in blocks of the same size.
// The encoder's throughput and compression ratio are reported beside it.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bigfile/mixed_data.h"
#include "bigfile/lzw/lzw.h"
#include "bigfile/writer/bf_writer.h"

namespace {

constexpr size_t kDataSize = 8 << 20;
constexpr uint32_t kBlock = BFW_DEFAULT_BLOCK_LIMIT;

// One compressed block; stream points into the fixture's chain and owns nothing.
struct Block {
  const uint8_t* stream;
  uint32_t compressed;
  uint32_t expanded;
};

// The input and both compressed forms of it, made once before timing. The blocks hold pointers
// into chain, so chain must not grow or move once they are collected, and a copied Fixture would
// still point into the original.
struct Fixture {
  std::vector<uint8_t> data = MakeMixedData(kDataSize);
  std::vector<uint8_t> chain;
  std::vector<Block> blocks;
  std::vector<std::vector<uint8_t>> zblocks;
  size_t zbytes = 0;

  Fixture() {
    BFW_LzwEncoder* encoder = BFW_CreateEncoder();
    BFW_EncodeBlocks(encoder, data.data(), data.size(), kBlock, &chain);
    BFW_DestroyEncoder(encoder);
    // Walks the chain by its 12-byte block headers: the compressed size is at offset 4, the
    // expanded size at 8, the stream right behind. A block at 0 with 100 compressed bytes puts the
    // next header at 112.
    for (size_t at = 0; at < chain.size();) {
      Block b{&chain[at + 12], BF_GetU32(&chain[at + 4]), BF_GetU32(&chain[at + 8])};
      blocks.push_back(b);
      at += 12 + b.compressed;
    }
    for (size_t at = 0; at < data.size(); at += kBlock) {
      const uLong n = static_cast<uLong>(std::min<size_t>(kBlock, data.size() - at));
      // compressBound gives the worst case for n bytes; compress2 then overwrites size with the
      // length really written, and the buffer is cut to it.
      uLongf size = compressBound(n);
      std::vector<uint8_t> z(size);
      compress2(z.data(), &size, data.data() + at, n, Z_DEFAULT_COMPRESSION);
      z.resize(size);
      zbytes += size;
      zblocks.push_back(std::move(z));
    }
  }
};

const Fixture& Data() {
  static const Fixture fixture;
  return fixture;
}

// Size of the same data after Unix `compress` (also LZW, one stream with table resets), or 0 when
// the command is not installed. scripts/bench.sh installs it.
size_t CompressedByUnixCompress(const std::vector<uint8_t>& data) {
  // A writable array, because mkstemp puts the name it chose in place of the Xs.
  char path[] = "/tmp/kv-lzw-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  const bool written = write(fd, data.data(), data.size()) == ssize_t(data.size());
  close(fd);
  size_t total = 0;
  if (written) {
    const std::string command = std::string("compress -c ") + path + " 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[65536];
      for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) total += got;
      // A shell that cannot find the command exits with a nonzero status, which turns the total
      // into 0, the caller's sign to leave the counter out.
      if (pclose(pipe) != 0) total = 0;
    }
  }
  unlink(path);
  return total;
}

void BM_Anchor_memcpy(benchmark::State& state) {
  const Fixture& f = Data();
  std::vector<uint8_t> out(f.data.size());
  for (auto _ : state) {
    std::memcpy(out.data(), f.data.data(), f.data.size());
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy as a dead
    // store.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
}
BENCHMARK(BM_Anchor_memcpy);

void BM_Anchor_inflate(benchmark::State& state) {
  const Fixture& f = Data();
  std::vector<uint8_t> out(f.data.size());
  z_stream z{};
  // Set up once outside the loop; inflateReset then readies the same state for each block without
  // allocating it again.
  inflateInit(&z);
  for (auto _ : state) {
    size_t at = 0;
    for (const auto& block : f.zblocks) {
      inflateReset(&z);
      z.next_in = const_cast<Bytef*>(block.data());
      z.avail_in = static_cast<uInt>(block.size());
      z.next_out = out.data() + at;
      // Offers all the room left in out, not one block's size. What remains afterwards gives the
      // next position, so the blocks land back to back.
      z.avail_out = static_cast<uInt>(out.size() - at);
      inflate(&z, Z_FINISH);
      at = out.size() - z.avail_out;
    }
    if (at != f.data.size()) state.SkipWithError("inflate lost bytes");
    benchmark::DoNotOptimize(out.data());
  }
  inflateEnd(&z);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
  state.counters["ratio"] = double(f.zbytes) / double(f.data.size());
}
BENCHMARK(BM_Anchor_inflate);

void BM_LZW_Decode(benchmark::State& state) {
  const Fixture& f = Data();
  std::vector<uint8_t> out(f.data.size());
  LZW_Init(nullptr);
  for (auto _ : state) {
    size_t at = 0;
    for (const Block& b : f.blocks) {
      // Each block gets a decoder of its own, so creating and destroying it is part of the
      // measured time. Its output starts where the previous block's expanded bytes ended.
      LZW_Decoder* decoder = LZW_CreateDecoder(out.data() + at, b.expanded, b.stream, b.compressed);
      if (!LZW_Decode(decoder)) state.SkipWithError("decode failed");
      LZW_DestroyDecoder(decoder);
      at += b.expanded;
    }
    benchmark::DoNotOptimize(out.data());
  }
  LZW_Exit();
  // Compares the last pass with the input, outside the timed loop.
  if (out != f.data) state.SkipWithError("decoded bytes differ");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
  // The chain's size includes the 12-byte header of each block, so this ratio counts them too.
  state.counters["ratio"] = double(f.chain.size()) / double(f.data.size());
}
BENCHMARK(BM_LZW_Decode);

void BM_LZW_Encode(benchmark::State& state) {
  const Fixture& f = Data();
  BFW_LzwEncoder* encoder = BFW_CreateEncoder();
  std::vector<uint8_t> chain;
  // Room for the known result plus some slack; clear() keeps the capacity, so passes do not time
  // the vector's growth.
  chain.reserve(f.chain.size() + 1024);
  for (auto _ : state) {
    chain.clear();
    BFW_EncodeBlocks(encoder, f.data.data(), f.data.size(), kBlock, &chain);
    benchmark::DoNotOptimize(chain.data());
  }
  BFW_DestroyEncoder(encoder);
  // One encoder serves all passes, so this also shows that nothing left over from an earlier pass
  // changes its output. The reference is the chain the fixture made with another encoder.
  if (chain != f.chain) state.SkipWithError("encoder output differs between runs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
  state.counters["ratio"] = double(chain.size()) / double(f.data.size());
  // Runs after the loop, as it writes a temporary file and starts a process.
  if (const size_t compressed = CompressedByUnixCompress(f.data))
    state.counters["compress_ratio"] = double(compressed) / double(f.data.size());
}
BENCHMARK(BM_LZW_Encode);

}  // namespace

BENCHMARK_MAIN();
