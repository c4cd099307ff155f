// Writing an archive (blocks compressed, checksums taken) on two threads against one, on the LZW
// benchmark's data: as one large file, and as many small files handed over in one batch. Wall
// time, since the work is spread over threads; the bytes written must not differ. The CPU time
// of the whole process per archive is reported beside it: on a machine whose cores are busy
// with other work the wall time shows less than the threads can give, while the CPU time shows
// what running on two threads costs in all.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "bench/bigfile/mixed_data.h"
#include "bigfile/writer/bf_writer.h"

namespace {

constexpr size_t kDataSize = 8 << 20;

const std::vector<uint8_t>& Data() {
  static const std::vector<uint8_t> data = MakeMixedData(kDataSize);
  return data;
}

// The data as `count` files of equal size.
std::vector<BFW_File> Files(size_t count) {
  const std::vector<uint8_t>& data = Data();
  std::vector<BFW_File> files(count);
  const size_t size = data.size() / count;
  for (size_t i = 0; i < count; ++i) {
    files[i].info.name = "disk01\\file" + std::to_string(i);
    files[i].data = data.data() + i * size;
    files[i].size = size;
  }
  return files;
}

std::vector<uint8_t> Pack(const std::vector<BFW_File>& files, unsigned threads) {
  BFW_Options options;
  options.threads = threads;
  BFW_MemorySink sink;
  BFW_ArchiveWriter writer(&sink, options);
  if (writer.Begin() != W_OK || writer.AddFiles(files.data(), files.size()) != W_OK || writer.Finish() != W_OK)
    return {};
  return std::move(sink.bytes);
}

void RunPack(benchmark::State& state, unsigned threads) {
  const std::vector<BFW_File> files = Files(static_cast<size_t>(state.range(0)));
  const std::vector<uint8_t> reference = Pack(files, 1);
  std::vector<uint8_t> archive;
  const std::clock_t cpuStart = std::clock();
  for (auto _ : state) {
    archive = Pack(files, threads);
    benchmark::DoNotOptimize(archive.data());
  }
  const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  state.counters["process_cpu_ms"] = 1000.0 * cpuSeconds / double(state.iterations());
  if (archive.empty() || archive != reference) state.SkipWithError("archive differs from one thread's");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().size()));
}

void BM_Anchor_Pack_1thread(benchmark::State& state) { RunPack(state, 1); }
void BM_Pack_2threads(benchmark::State& state) { RunPack(state, 2); }

// One 8 MB file, and 512 files of 16 KB.
BENCHMARK(BM_Anchor_Pack_1thread)->Arg(1)->Arg(512)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pack_2threads)->Arg(1)->Arg(512)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
