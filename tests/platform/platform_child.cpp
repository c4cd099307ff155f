// The second process of the platform tests: it writes or reads registry values, tries a file
// operation on a file the test holds open, or installs the crash filter as the program does and
// then faults, on the main thread or on one of W_ThreadCreate (or ends normally).
#include <cstdint>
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

enum class Fault { None, Access, Overflow, Abort };

// Each frame's array is passed down, so it lives across the call and the recursion cannot be
// turned into a loop.
size_t Recurse(volatile char* above, size_t depth) {
  volatile char frame[512];
  frame[0] = above[0];
  if (depth == 0) return static_cast<size_t>(frame[0]);
  return Recurse(frame, depth - 1) + static_cast<size_t>(frame[1]);
}

void Commit(Fault fault) {
  switch (fault) {
    case Fault::Access: {
      // Reserved address space without memory behind it: the store is an access violation.
      auto* reserved = static_cast<volatile char*>(W_ReserveMemory(1 << 16));
      reserved[100] = 1;
      break;
    }
    case Fault::Overflow: {
      volatile char seed = 1;
      Recurse(&seed, SIZE_MAX);
      break;
    }
    case Fault::Abort: std::abort();
    case Fault::None: break;
  }
}

uint32_t FaultingThread(void* fault) {
  Commit(*static_cast<Fault*>(fault));
  return 0;
}

// The key a crash inside an open registry transaction had written to: it must never be stored.
std::string UnfinishedKey(const char* crashKey) { return std::string(crashKey) + "\\Unfinished"; }

int RunWithFilter(int argc, char** argv, Fault fault, bool onThread, bool inTransaction) {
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
  if (inTransaction) {
    W_RegBeginTransaction();
    const W_Handle key = W_RegCreateKey(UnfinishedKey(argv[2]).c_str());
    if (!key || W_RegSetDword(key, "Half", 1) != W_OK) return 7;
    W_RegCloseKey(key);
  }
  if (onThread) {
    const W_Handle thread = W_ThreadCreate(FaultingThread, &fault);
    if (!thread) return 6;
    W_ThreadWait(thread, W_INFINITE);
    W_ThreadClose(thread);
  } else {
    Commit(fault);
  }
  if (fault != Fault::None) return 5;
  W_SetCrashFilter(nullptr);
  APP_SetCrashMutex(0);
  W_MutexClose(mutex);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 9;
  std::string mode = argv[1];
  if (mode == "regwrite" && argc == 5) return WriteValues(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "regread" && argc == 5) return ReadValue(argv[2], argv[3], argv[4]);
  if (mode == "files" && argc >= 5 && argc % 2 == 1) return TryFiles(argc, argv);
  if (argc < 4) return 9;
  // The crash modes: "crash", "overflow", "abort" or "clean", with "-thread" to fault on a thread,
  // or "-transaction" to fault inside a registry transaction that has changed a key.
  const auto suffix = [&mode](const std::string& tail) {
    const bool has = mode.size() > tail.size() && mode.compare(mode.size() - tail.size(), tail.size(), tail) == 0;
    if (has) mode.resize(mode.size() - tail.size());
    return has;
  };
  const bool thread = suffix("-thread");
  const bool transaction = suffix("-transaction");
  const struct {
    const char* mode;
    Fault fault;
  } faults[] = {{"crash", Fault::Access}, {"overflow", Fault::Overflow}, {"abort", Fault::Abort},
                {"clean", Fault::None}};
  for (const auto& f : faults)
    if (mode == f.mode) return RunWithFilter(argc, argv, f.fault, thread, transaction);
  return 9;
}
