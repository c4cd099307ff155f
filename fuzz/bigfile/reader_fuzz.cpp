// Input: a whole archive file, mounted by the setup program's own reader. Every file it lists is
// read whole once and then in pieces of random sizes at random positions (the randomness drawn
// from the input, so a crash replays): the reader must stay inside its buffers, never deliver
// more than was asked or than the file holds, and a piece inside what the whole read delivered
// must equal those bytes.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "bigfile/lzw/lzw.h"

namespace {

void Quiet(const char*) {}

constexpr uint64_t kReadCap = 1 << 20;  // bytes of one file compared at most
constexpr int kOperations = 24;

struct Random {
  uint64_t state;
  uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

uint64_t Seed(const uint8_t* data, size_t size) {
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash | 1;
}

void ReadOneFile(const char* name, Random& random) {
  const BF_Handle file = BF_Open(name, 0);
  if (!file) return;
  const uint64_t size = BF_GetSize(file);
  uint32_t crc = 0;
  const int checked = BF_GetChecksum(file, &crc);
  if (checked != 0 && checked != 1) abort();
  const uint32_t first = static_cast<uint32_t>(std::min(size, kReadCap));
  std::vector<uint8_t> whole(first);
  const uint32_t delivered = first ? BF_Read(file, whole.data(), first) : 0;
  if (delivered > first) abort();
  std::vector<uint8_t> piece;
  for (int i = 0; i < kOperations; ++i) {
    const uint64_t at = random.Next() % (std::min(size, kReadCap) + 2);
    if (BF_Seek(file, static_cast<int64_t>(at), 0) != at) abort();
    const uint32_t wanted = static_cast<uint32_t>(1 + random.Next() % (i % 3 == 0 ? 70000 : 300));
    piece.assign(wanted + 8, 0xEE);
    const uint32_t got = BF_Read(file, piece.data(), wanted);
    if (got > wanted || (at >= size && got != 0) || (at < size && got > size - at)) abort();
    if (BF_Seek(file, 0, 1) != at + got) abort();
    for (uint32_t k = wanted; k < wanted + 8; ++k)
      if (piece[k] != 0xEE) abort();  // nothing written past the request
    // An empty file has no buffer at all: memcmp must not see its null pointer.
    if (got > 0 && at + got <= delivered && std::memcmp(piece.data(), whole.data() + at, got) != 0) abort();
  }
  BF_Close(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("kv-fuzz-reader-" + std::to_string(getpid()) + ".cbf")).string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  LZW_SetMessageHook(Quiet);
  const BF_Config config{"*.cbf", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr};  // archives only
  if (BF_Init(&config) != 1) abort();
  Random random{Seed(data, size)};
  if (BF_LoadArchive(path.c_str(), BF_MOUNT_NORMAL) == 0) {
    std::vector<std::string> names;
    BF_FindData find;
    for (const char* name = BF_FindFirst("*.*", 1, &find); name; name = BF_FindNext(&find)) names.push_back(name);
    for (const std::string& name : names) ReadOneFile(name.c_str(), random);
    // A second archive's worth of the same names, mounted ahead, then gone again.
    if (BF_LoadArchive(path.c_str(), BF_MOUNT_FIRST) == 0 && !names.empty()) ReadOneFile(names[0].c_str(), random);
    if (BF_UnloadArchive(path.c_str()) != 0) abort();
  }
  BF_Exit();
  std::filesystem::remove(path);
  return 0;
}
