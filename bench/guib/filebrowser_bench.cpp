// Opening a folder of 10,000 sub-folders in the file browser (directory mode, as the installer
// uses it): the listing, the sorted insertion and the first frame, which lays out and draws the
// tree and looks into the sub-folders shown for their expanders; against listing the same folder with the
// platform layer's search alone.
#include <benchmark/benchmark.h>

#include <string>

#include "guib/widgets/guib_filebrowser.h"
#include "guib/widgets/guib_master.h"
#include "platform/w_file.h"
#include "platform/w_system.h"

namespace {

constexpr int kEntries = 10000;

// The folder, made once per run; every tenth sub-folder holds one of its own.
const std::string& Folder() {
  static const std::string folder = [] {
    char temp[W_MAX_PATH] = {};
    W_GetTempPath(temp, sizeof temp);
    std::string path = std::string(temp) + "kv_browser_bench";
    W_DirCreate(path.c_str(), nullptr);
    for (int i = 0; i < kEntries; ++i) {
      const std::string sub = path + "\\folder " + std::to_string(i);
      W_DirCreate(sub.c_str(), nullptr);
      if (i % 10 == 0) W_DirCreate((sub + "\\inner").c_str(), nullptr);
    }
    return path;
  }();
  return folder;
}

void BM_Anchor_PlatformListing(benchmark::State& state) {
  const std::string pattern = Folder() + "\\*.*";
  for (auto _ : state) {
    W_FindData data{};
    int64_t count = 0;
    const W_Handle find = W_FindFirst(pattern.c_str(), &data);
    if (find) {
      do ++count;
      while (W_FindNext(find, &data));
      W_FindClose(find);
    }
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_Anchor_PlatformListing)->Arg(kEntries)->Unit(benchmark::kMillisecond);

void BM_BrowserOpenAndFirstFrame(benchmark::State& state) {
  c_GUIB_Environment* env = nullptr;
  GUIB_Init(nullptr, &env);
  const std::u16string key(Folder().begin(), Folder().end());
  for (auto _ : state) {
    state.PauseTiming();
    const GUIB_WindowParams hostParams = GUIB_MakeParams(nullptr, env, 0, 0, 640, 284);
    auto* host = new c_GUIB_MasterWindow(&hostParams);
    const GUIB_WindowParams params = GUIB_MakeParams(host, env, 0, 40, 640, 240);
    auto* browser = new c_GUIB_FileBrowser(&params);
    browser->ShowDrives(0x3F, GUIB_FB_FOLDERS);
    c_GUIB_TreeView* tree = browser->GetTree();
    tree->AddTreeNode(nullptr, u"folder", key.c_str(), 0, nullptr, 0, GUIB_TN_EXPANDABLE);
    host->Update();
    state.ResumeTiming();

    tree->Toggle(tree->GetTree(), 0);
    host->Update();
    benchmark::DoNotOptimize(tree->GetTree()->visibleRows);

    state.PauseTiming();
    host->Release();
    state.ResumeTiming();
  }
  GUIB_Exit();
}
BENCHMARK(BM_BrowserOpenAndFirstFrame)->Arg(kEntries)->Unit(benchmark::kMillisecond);

void RemoveFolder() {
  for (int i = 0; i < kEntries; ++i) {
    const std::string sub = Folder() + "\\folder " + std::to_string(i);
    W_DirRemove((sub + "\\inner").c_str());
    W_DirRemove(sub.c_str());
  }
  W_DirRemove(Folder().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemoveFolder();
  return 0;
}
