// Making files through the POSIX backend, which keeps Windows' rules: a name is matched without
// regard to case, so making a new file looks into its folder first. An installation makes
// thousands of files, some folders holding thousands: the cost of one more file must not grow
// with the folder. Each benchmark makes its argument's number of empty files in one new folder;
// against the anchor (the same files made with open and close), the ratio should stay about the
// same from 250 to 4000 files.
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
  const int count = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) make("File" + std::to_string(i) + ".dat");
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
  MakeFiles(state, [&](const std::string& name) { W_FileClose(W_FileCreate((folder + name).c_str())); });
}

}  // namespace

BENCHMARK(BM_Anchor_open)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileCreate)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
