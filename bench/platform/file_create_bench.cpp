// Making files through the POSIX backend, which keeps Windows' rules: a name is matched without
// regard to case, so making a new file looks into its folder first. An installation makes
// thousands of files, some folders holding thousands: the cost of one more file must not grow
// with the folder. Each benchmark makes its first argument's number of empty files, in turn into
// as many new folders as its second says (an archive may list its files in any order of
// folders); against the anchor (the same files made with open and close), the ratio should stay
// about the same from 250 to 4000 files, and from one folder to many.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/posix/machine.h"
#include "platform/w_file.h"

namespace fs = std::filesystem;

namespace {

fs::path Folder() { return fs::temp_directory_path() / "kv-bench-create"; }

template <typename Make>
void MakeFiles(benchmark::State& state, Make make) {
  const int count = int(state.range(0)), folders = int(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(Folder());
    for (int f = 0; f < folders; ++f) fs::create_directories(Folder() / ("F" + std::to_string(f)));
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) make("F" + std::to_string(i % folders) + "/File" + std::to_string(i) + ".dat");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
  fs::remove_all(Folder());
}

void BM_Anchor_open(benchmark::State& state) {
  MakeFiles(state, [](const std::string& name) {
    close(open((Folder() / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  });
}

void BM_FileCreate(benchmark::State& state) {
  const std::string folder = kv_posix::HostToWindowsPath(Folder().string()) + "\\";
  MakeFiles(state, [&](std::string name) {
    name[name.find('/')] = '\\';
    W_FileClose(W_FileCreate((folder + name).c_str()));
  });
}

}  // namespace

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({250, 1})->Args({1000, 1})->Args({4000, 1})->Args({4000, 64})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Anchor_open)->Apply(Sizes);
BENCHMARK(BM_FileCreate)->Apply(Sizes);

BENCHMARK_MAIN();
