// The copy engine: installing a generated disk (the mixed data of the LZW benchmark cut into a
// tree of a few thousand files) from its archive into a folder, the way the copy page does it;
// and checking such an installation against its record (/VERIFY) against `cat` of its files.
// The block-stored disk is measured against the LZW decoder alone expanding the same blocks from
// memory, the plain-stored disk against `cp -r` of the expanded tree, and both against writing
// the expanded files from memory through the same platform layer (the floor of the target side).
//
// The zstd disk (revision 2, level 3, with the dictionary kvtool trains) is measured against
// `tar --zstd -xf` of the same tree packed by `tar --zstd` at the same level; its counter
// size_vs_tar is the archive's size against that tarball's. Run the executable under
// `taskset -c 0,1` for the two-processor figure.
//
// KV_BENCH_INSTALL_MB sets the disk's size (default 200). The generated files are kept in the
// temporary folder between runs.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bigfile/mixed_data.h"
#include "bigfile/bigfile.h"
#include "bigfile/lzw/lzw.h"
#include "bigfile/writer/bf_writer.h"
#include "installer/inst_copy.h"
#include "installer/inst_verify.h"
#include "platform/w_file.h"
#include "platform/w_tree.h"
#include "platform/w_sync.h"
#include "textdb/ml_text.h"

namespace fs = std::filesystem;

namespace {

size_t DiskBytes() {
  const char* mb = std::getenv("KV_BENCH_INSTALL_MB");
  const long value = mb ? std::atol(mb) : 0;
  return size_t(value > 0 ? value : 200) << 20;
}

struct FileSpec {
  std::string name;  // below the disk's directory, backslashes
  size_t offset, size;
};

// Mostly small files, some of a few hundred kilobytes, a few of megabytes, in 64 folders.
std::vector<FileSpec> Layout(size_t total) {
  std::vector<FileSpec> files;
  uint32_t state = 7;
  auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
  for (size_t at = 0; at < total;) {
    const uint32_t kind = next() % 100;
    size_t size = kind < 75 ? 1024 + next() % 32768 : kind < 98 ? 32768 + next() % 229376 : 262144 + next() % 3932160;
    size = std::min(size, total - at);
    const size_t n = files.size();
    files.push_back({"Data\\Area" + std::to_string(n % 8) + "\\Zone" + std::to_string(n / 8 % 8) + "\\file" +
                         std::to_string(n) + ".dat",
                     at, size});
    at += size;
  }
  return files;
}

std::string HostToWindows(const fs::path& path) {
  std::string out = "Z:" + path.string();
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

void WriteBytes(const fs::path& path, const uint8_t* data, size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

struct Span {
  size_t offset;  // in the archive
  uint32_t compressed, expanded;  // compressed 0: stored plain
};

// The disk in four forms: a block-stored archive with and without checksums, a plain-stored one
// (each as disk01.cbf in a start folder of its own) and the expanded tree; the data in memory
// for the anchors.
struct Fixture {
  size_t total = DiskBytes();
  fs::path dir = fs::temp_directory_path() / ("kv-bench-install-" + std::to_string(total >> 20));
  fs::path blocks = dir / "blocks", unchecked = dir / "unchecked", plain = dir / "plain", tree = dir / "tree",
           target = dir / "target", zstd = dir / "zstd", tarball = dir / "tree.tar.zst";
  std::vector<FileSpec> files;
  std::vector<uint8_t> data, archive;
  std::vector<Span> spans;

  Fixture() {
    const fs::path ready = dir / "ready-v2";
    if (fs::exists(ready)) {
      // The expanded tree holds the data, file after file: reading it back beats making it anew.
      files = Layout(std::stoull(ReadText(ready)));
      data.resize(files.back().offset + files.back().size);
      for (const FileSpec& f : files)
        std::ifstream(HostPath(f), std::ios::binary).read(reinterpret_cast<char*>(&data[f.offset]), f.size);
    } else {
      data = MakeMixedData(total);
      files = Layout(data.size());
      fs::remove_all(dir);
      Write(blocks, BF_STORE_BLOCKS, 0);
      Write(unchecked, BF_STORE_BLOCKS, 0, false);
      Write(plain, BF_STORE_PLAIN, 0);
      for (const FileSpec& f : files) WriteBytes(HostPath(f), data.data() + f.offset, f.size);
      for (const fs::path& start : {blocks, unchecked, plain}) {
        WriteBytes(start / "setup.exe", data.data(), 1 << 20);
        WriteBytes(start / "setup.cbf", data.data(), 1 << 16);
      }
      std::ofstream(ready) << data.size();
    }
    if (!fs::exists(zstd / "disk01.cbf")) WriteZstd();
    if (!fs::exists(tarball)) {
      const std::string command = "tar --zstd -cf '" + tarball.string() + "' -C '" + tree.string() + "' disk01";
      if (std::system(command.c_str()) != 0) fs::remove(tarball);
    }
    archive.resize(fs::file_size(blocks / "disk01.cbf"));
    std::ifstream(blocks / "disk01.cbf", std::ios::binary)
        .read(reinterpret_cast<char*>(archive.data()), std::streamsize(archive.size()));
    FindSpans();
    const BF_Config config{"*.cbf", nullptr, nullptr, 1, 1, 0, 0, 0, nullptr};
    BF_Init(&config);
    ML_SetString(407, "Uninstall.exe");
  }

  fs::path HostPath(const FileSpec& f) const {
    std::string host = f.name;
    for (char& c : host)
      if (c == '\\') c = '/';
    return tree / "disk01" / host;
  }
  static std::string ReadText(const fs::path& path) {
    std::string text;
    std::getline(std::ifstream(path), text);
    return text;
  }

  void Write(const fs::path& start, uint32_t method, uint32_t revision, bool checksums = true) {
    BFW_Options options;
    options.revision = revision;
    options.method = method;
    options.checksums = checksums;
    Write(start, options);
  }
  void Write(const fs::path& start, const BFW_Options& options) {
    BFW_MemorySink sink;
    BFW_ArchiveWriter writer(&sink, options);
    writer.Begin();
    for (const FileSpec& f : files) {
      BFW_FileInfo info;
      info.name = "DISK01\\" + f.name;
      writer.AddFile(info, data.data() + f.offset, f.size);
    }
    writer.Finish();
    WriteBytes(start / "disk01.cbf", sink.bytes.data(), sink.bytes.size());
  }

  // As kvtool packs it: the dictionary trained on the files in the archive's order.
  void WriteZstd() {
    std::vector<BFW_Input> inputs;
    for (const FileSpec& f : files) inputs.push_back({data.data() + f.offset, f.size});
    BFW_Options options;
    options.revision = 2;
    options.method = BF_STORE_ZSTD;
    options.zstdDictionary = BFW_TrainZstdDictionary(inputs);
    Write(zstd, options);
    WriteBytes(zstd / "setup.exe", data.data(), 1 << 20);
    WriteBytes(zstd / "setup.cbf", data.data(), 1 << 16);
  }

  // The stored files follow the header in the order they were added: a chain of blocks each,
  // or the plain bytes of a file that did not shrink.
  void FindSpans() {
    size_t at = BF_HEADER_SIZE;
    for (const FileSpec& f : files) {
      if (f.size >= 12 && at + 12 <= archive.size() && BF_GetU32(&archive[at]) == BF_BLOCK_MAGIC) {
        for (size_t expanded = 0; expanded < f.size;) {
          const Span s{at + 12, BF_GetU32(&archive[at + 4]), BF_GetU32(&archive[at + 8])};
          spans.push_back(s);
          expanded += s.expanded;
          at += 12 + s.compressed;
        }
      } else {
        spans.push_back({at, 0, uint32_t(f.size)});
        at += f.size;
      }
    }
  }
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

// Processor time of the whole process (the copy's worker thread included) over the timed parts;
// set beside the wall time, it shows how much of an install is waiting rather than working.
struct CpuTime {
  std::clock_t total = 0, started = 0;
  void Start() { started = std::clock(); }
  void Stop() { total += std::clock() - started; }
};

void Finish(benchmark::State& state, const Fixture& f, const CpuTime& cpu) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.data.size()));
  state.counters["files"] = double(f.files.size());
  state.counters["cpu_ms"] = 1000.0 * double(cpu.total) / CLOCKS_PER_SEC / double(state.iterations());
}

void BM_Anchor_lzw(benchmark::State& state) {
  Fixture& f = Data();
  std::vector<uint8_t> out(INST_COPY_CHUNK);
  CpuTime cpu;
  for (auto _ : state) {
    cpu.Start();
    for (const Span& s : f.spans) {
      if (!s.compressed) {
        for (uint32_t done = 0; done < s.expanded; done += INST_COPY_CHUNK)
          std::memcpy(out.data(), &f.archive[s.offset + done], std::min(INST_COPY_CHUNK, s.expanded - done));
        continue;
      }
      LZW_Decoder* decoder = LZW_CreateDecoder(out.data(), s.expanded, &f.archive[s.offset], s.compressed);
      if (!LZW_Decode(decoder)) state.SkipWithError("decode failed");
      LZW_DestroyDecoder(decoder);
    }
    benchmark::DoNotOptimize(out.data());
    cpu.Stop();
  }
  Finish(state, f, cpu);
}
BENCHMARK(BM_Anchor_lzw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The processors of a machine need not run at the same speed (those of a virtual machine have
// been seen to differ by 1.6x for minutes at a time, now one, now the other, now both), and a
// single-threaded anchor runs on one of them while the copy uses all: the decoder is also
// measured pinned to each processor, so each ratio says which one it is against.
void AnchorLzwOn(benchmark::State& state, int processor) {
  cpu_set_t before, one;
  pthread_getaffinity_np(pthread_self(), sizeof before, &before);
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0) state.SkipWithError("cannot pin");
  BM_Anchor_lzw(state);
  pthread_setaffinity_np(pthread_self(), sizeof before, &before);
}

void BM_Anchor_cp(benchmark::State& state) {
  Fixture& f = Data();
  const std::string command = "cp -r '" + (f.tree / "disk01").string() + "' '" + f.target.string() + "'";
  CpuTime cpu;  // cp's own time is its process's, not counted here
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    state.PauseTiming();
    fs::remove_all(f.target);
    state.ResumeTiming();
  }
  Finish(state, f, cpu);
}
BENCHMARK(BM_Anchor_cp)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a player would run instead: the tree out of its zstd tarball (tar and zstd, two processes).
void BM_Anchor_tarzstd(benchmark::State& state) {
  Fixture& f = Data();
  const std::string command = "mkdir -p '" + f.target.string() + "' && tar --zstd -xf '" + f.tarball.string() +
                              "' -C '" + f.target.string() + "'";
  CpuTime cpu;  // tar's and zstd's own time are their processes', not counted here
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("tar failed");
    state.PauseTiming();
    fs::remove_all(f.target);
    state.ResumeTiming();
  }
  Finish(state, f, cpu);
}
BENCHMARK(BM_Anchor_tarzstd)->Unit(benchmark::kMillisecond)->UseRealTime();

// The target side alone: the same files written from memory in 64 KB pieces.
void BM_Anchor_write(benchmark::State& state) {
  Fixture& f = Data();
  const std::string target = HostToWindows(f.target) + "\\";
  CpuTime cpu;
  for (auto _ : state) {
    cpu.Start();
    INST_MakeDirectories(target.c_str(), nullptr);
    const W_Handle root = W_TreeOpen(target.c_str());
    for (const FileSpec& file : f.files) {
      const W_Handle out = INST_CreateFileBelow(root, file.name.c_str());
      for (size_t done = 0; done < file.size; done += INST_COPY_CHUNK)
        W_FileWrite(out, &f.data[file.offset + done], uint32_t(std::min<size_t>(INST_COPY_CHUNK, file.size - done)));
      W_FileClose(out);
    }
    W_TreeClose(root);
    cpu.Stop();
    state.PauseTiming();
    fs::remove_all(f.target);
    state.ResumeTiming();
  }
  Finish(state, f, cpu);
}
BENCHMARK(BM_Anchor_write)->Unit(benchmark::kMillisecond)->UseRealTime();

void Install(benchmark::State& state, const fs::path& start) {
  Fixture& f = Data();
  char startDir[W_MAX_PATH];
  const std::string startText = HostToWindows(start) + "\\";
  std::strcpy(startDir, startText.c_str());
  const std::string program = startText + "setup.exe", archive = startText + "setup.cbf";
  const std::string installDir = HostToWindows(f.target);
  // Started from its medium, the program runs in its start folder, where BigFile looks first.
  W_SetCurrentDirectory(startText.c_str());
  const W_Handle mutex = W_MutexCreate(0), started = W_EventCreate(0);
  INST_CopyProgress progress{};
  CpuTime cpu;
  for (auto _ : state) {
    cpu.Start();
    INST_DiskSet disks{startDir, sizeof startDir, int(startText.size()), program.c_str(), archive.c_str(),
                       installDir.c_str(), 1};
    if (!INST_StartDiskCopy(&disks, 1, &progress, started, mutex)) state.SkipWithError("mount failed");
    INST_JoinCopyThread();
    if (progress.state != INST_COPY_DONE) state.SkipWithError("copy failed");
    cpu.Stop();
    state.PauseTiming();
    BF_UnloadArchive(startDir);
    fs::remove_all(f.target);
    state.ResumeTiming();
  }
  W_MutexClose(mutex);
  W_EventClose(started);
  Finish(state, f, cpu);
}
void BM_InstallBlocks(benchmark::State& state) { Install(state, Data().blocks); }
void BM_InstallPlain(benchmark::State& state) { Install(state, Data().plain); }
void BM_InstallZstd(benchmark::State& state) {
  Install(state, Data().zstd);
  state.counters["size_vs_tar"] = double(fs::file_size(Data().zstd / "disk01.cbf")) / double(fs::file_size(Data().tarball));
}
// The same blocks from an archive without checksums: the difference is what checking costs.
void BM_InstallBlocksUnchecked(benchmark::State& state) { Install(state, Data().unchecked); }
BENCHMARK(BM_InstallBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InstallBlocksUnchecked)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InstallPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InstallZstd)->Unit(benchmark::kMillisecond)->UseRealTime();

// An installation of the block-stored disk kept for the check's benchmarks, made once.
const fs::path& VerifiedTree() {
  static const fs::path tree = [] {
    Fixture& f = Data();
    const fs::path dir = f.dir / "verified";
    fs::remove_all(dir);
    char startDir[W_MAX_PATH];
    const std::string startText = HostToWindows(f.blocks) + "\\";
    std::strcpy(startDir, startText.c_str());
    const std::string program = startText + "setup.exe", archive = startText + "setup.cbf";
    const std::string installDir = HostToWindows(dir);
    W_SetCurrentDirectory(startText.c_str());
    const W_Handle mutex = W_MutexCreate(0), started = W_EventCreate(0);
    INST_CopyProgress progress{};
    INST_DiskSet disks{startDir, sizeof startDir, int(startText.size()), program.c_str(), archive.c_str(),
                       installDir.c_str(), 1};
    INST_StartDiskCopy(&disks, 1, &progress, started, mutex);
    INST_JoinCopyThread();
    BF_UnloadArchive(startDir);
    W_MutexClose(mutex);
    W_EventClose(started);
    return progress.state == INST_COPY_DONE ? dir : fs::path();
  }();
  return tree;
}

// Reading every installed file once, as `cat` of the tree to /dev/null does.
void BM_Anchor_cat(benchmark::State& state) {
  Fixture& f = Data();
  const fs::path& tree = VerifiedTree();
  if (tree.empty()) return state.SkipWithError("install failed");
  const std::string command = "find '" + tree.string() + "' -type f -exec cat {} + > /dev/null";
  CpuTime cpu;  // cat's own time is its process's
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
  Finish(state, f, cpu);
}
BENCHMARK(BM_Anchor_cat)->Unit(benchmark::kMillisecond)->UseRealTime();

// /VERIFY's work: every recorded file opened below the installation's handle, read and summed.
void BM_Verify(benchmark::State& state) {
  Fixture& f = Data();
  const fs::path& tree = VerifiedTree();
  if (tree.empty()) return state.SkipWithError("install failed");
  const std::string installDir = HostToWindows(tree);
  std::vector<INST_Damage> damage;
  CpuTime cpu;
  for (auto _ : state) {
    cpu.Start();
    if (INST_VerifyInstallation(installDir.c_str(), &damage) != INST_VERIFY_WHOLE) state.SkipWithError("not whole");
    cpu.Stop();
  }
  Finish(state, f, cpu);
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  for (int processor = 0; processor < CPU_SETSIZE && processor < int(sysconf(_SC_NPROCESSORS_ONLN)); ++processor)
    benchmark::RegisterBenchmark(("BM_Anchor_lzw_cpu" + std::to_string(processor)).c_str(), AnchorLzwOn, processor)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
