// The second process of the platform tests: it writes or reads registry values, tries a file
// operation on a file the test holds open, or installs the crash filter as the program does and
// then faults (or ends normally).
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/w_crash.h"
#include "platform/w_registry.h"
#include "platform/w_sync.h"
#include "platform/w_system.h"
#include "share_ops.h"

namespace {

int WriteValues(const char* path, const std::string& prefix, int count) {
  for (int i = 0; i < count; ++i) {
    // A fresh key handle each time: every write is its own transaction.
    const W_Handle key = W_RegCreateKey(path);
    if (!key) return 2;
    const W_Result r = W_RegSetDword(key, (prefix + std::to_string(i)).c_str(), static_cast<uint32_t>(i));
    W_RegCloseKey(key);
    if (r != W_OK) return 3;
  }
  return 0;
}

int ReadValue(const char* path, const char* name, const char* expected) {
  const W_Handle key = W_RegOpenKey(path);
  if (!key) return 2;
  char text[256] = {};
  const W_Result r = W_RegGetValue(key, name, text, sizeof text);
  W_RegCloseKey(key);
  return r == W_OK && std::string(text) == expected ? 0 : 1;
}

// "files RESULTS OP PATH [OP PATH]...": the results of the operations go into RESULTS.
int TryFiles(int argc, char** argv) {
  std::vector<std::string> ops, paths;
  for (int i = 3; i + 1 < argc; i += 2) {
    ops.push_back(argv[i]);
    paths.push_back(argv[i + 1]);
  }
  const std::string results = kvshare::AttemptAll(ops, paths);
  const W_Handle file = W_FileCreate(argv[2]);
  if (!file) return 2;
  const W_Result r = W_FileWrite(file, results.data(), static_cast<uint32_t>(results.size()));
  return W_FileClose(file) && r == W_OK ? 0 : 3;
}

int RunWithFilter(int argc, char** argv, bool crash, bool abortInstead) {
  APP_iSetCrashKey(argv[2]);
  int existed = 0;
  const W_Handle mutex = W_NamedMutexCreate(argv[3], &existed);
  if (!mutex || existed) return 4;
  APP_SetCrashMutex(mutex);
  W_SetCrashFilter(APP_CrashFilter);
  for (int i = 4; i < argc; ++i) {
    std::string step = argv[i];
    for (char& c : step)
      if (c == '_') c = ' ';
    APP_MarkStep(step.c_str());
  }
  if (abortInstead) std::abort();
  if (crash) {
    // Reserved address space without memory behind it: the store is an access violation.
    auto* reserved = static_cast<volatile char*>(W_ReserveMemory(1 << 16));
    reserved[100] = 1;
    return 5;
  }
  W_SetCrashFilter(nullptr);
  APP_SetCrashMutex(0);
  W_MutexClose(mutex);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 9;
  const std::string mode = argv[1];
  if (mode == "regwrite" && argc == 5) return WriteValues(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "regread" && argc == 5) return ReadValue(argv[2], argv[3], argv[4]);
  if (mode == "files" && argc >= 5 && argc % 2 == 1) return TryFiles(argc, argv);
  if (mode == "crash" && argc >= 4) return RunWithFilter(argc, argv, true, false);
  if (mode == "abort" && argc >= 4) return RunWithFilter(argc, argv, false, true);
  if (mode == "clean" && argc >= 4) return RunWithFilter(argc, argv, false, false);
  return 9;
}
