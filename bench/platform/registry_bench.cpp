// The POSIX registry file: parsing must grow with the text, not with the square of its keys,
// values or depth. Each benchmark's argument multiplies its input (1x is about 64 to 250 KB);
// its ratio to the anchor, a scan for the line ends of 256 KB of registry text (the least any
// parse does), should grow as the argument does: 1, 2, 4.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/posix/registry_file.h"
#include "platform/w_registry.h"

namespace {

const std::string kHeader = "REGEDIT4\r\n\r\n";

// One key with 8192 values per unit (about 250 KB), names in one case and read in another.
std::string ManyValues(int units) {
  std::string text = kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Values]\r\n";
  char line[64];
  for (int i = 0; i < units * 8192; ++i) {
    std::snprintf(line, sizeof line, "\"Value number %07d\"=dword:%08x\r\n", i, i);
    text += line;
  }
  return text + "\r\n";
}

// 4096 sibling keys per unit, listed in reverse order, each with a value.
std::string ManyKeys(int units) {
  std::string text = kHeader;
  char line[96];
  for (int i = units * 4096; i > 0; --i) {
    std::snprintf(line, sizeof line, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Key %07d]\r\n@=\"x\"\r\n\r\n", i);
    text += line;
  }
  return text;
}

// 64 keys per unit of the deepest kind (512 levels), each line with its own first component.
std::string DeepKeys(int units) {
  std::string text = kHeader;
  std::string tail;
  for (int i = 1; i < 512; ++i) tail += "\\p";
  for (int i = 0; i < units * 64; ++i)
    text += "[HKEY_LOCAL_MACHINE\\d" + std::to_string(i) + tail + "]\r\n\r\n";
  return text;
}

void Parse(benchmark::State& state, const std::string& text) {
  // Freed memory stays with the process: each round then measures the parse, not the kernel
  // handing the same pages out again.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  for (auto _ : state) {
    kv_posix::RegHive hive;
    if (kv_posix::RegParse(text, &hive, nullptr) != W_OK) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(hive.Root().HasSubkeys());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Anchor_ScanLines256K(benchmark::State& state) {
  const std::string text = ManyValues(1).substr(0, 256 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(std::count(text.begin(), text.end(), '\n'));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Anchor_ScanLines256K)->Unit(benchmark::kMicrosecond);

void BM_ParseValuesOfOneKey(benchmark::State& state) {
  Parse(state, ManyValues(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ParseValuesOfOneKey)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_ParseSiblingKeys(benchmark::State& state) {
  Parse(state, ManyKeys(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ParseSiblingKeys)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_ParseDeepKeys(benchmark::State& state) {
  Parse(state, DeepKeys(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ParseDeepKeys)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// A registry call on the file of many values: the file is read each time, parsed only once.
void BM_ReadValueFromFileOfValues(benchmark::State& state) {
  const std::filesystem::path machine =
      std::filesystem::temp_directory_path() / ("kv_registry_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(machine);
  setenv("KV_MACHINE", machine.c_str(), 1);
  {
    std::FILE* file = std::fopen((machine / "system.reg").c_str(), "wb");
    const std::string text = ManyValues(static_cast<int>(state.range(0)));
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  const W_Handle key = W_RegOpenKey("SOFTWARE\\VALUES");
  uint32_t number = 0;
  for (auto _ : state) {
    if (W_RegGetValue(key, "VALUE NUMBER 0000100", &number, sizeof number) != W_OK)
      state.SkipWithError("value not found");
  }
  W_RegCloseKey(key);
  unsetenv("KV_MACHINE");
  std::filesystem::remove_all(machine);
}
BENCHMARK(BM_ReadValueFromFileOfValues)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
