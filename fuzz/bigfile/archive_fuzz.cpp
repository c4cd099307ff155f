// Input: a whole archive file. The header and directory parser must refuse or accept it without
// reading outside it, and every accepted entry's stored bytes must expand or be refused cleanly.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bigfile/bf_format.h"
#include "bigfile/lzw/lzw.h"
#include "bigfile/writer/bf_image.h"

namespace {
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = LZW_Init(nullptr) == W_OK;
  (void)started;
  LZW_SetMessageHook(Quiet);
  // The system's path: header, then the directory in a buffer of its own.
  BF_ArchiveHeader header;
  if (BF_ParseHeader(data, size, size, 0, &header) != W_OK) return 0;
  std::vector<uint8_t> directory(data + header.directoryOffset, data + header.directoryOffset + header.directorySize);
  if (BF_PrepareDirectory(directory.data(), header, size) != W_OK) return 0;
  uint32_t cursor = 0;
  for (uint32_t i = 0; i < header.entryCount; ++i) {
    BF_EntryInfo entry;
    BF_ReadEntry(directory.data(), BF_Revision(header), &cursor, &entry);
    if (cursor > header.directorySize || std::strlen(entry.name) != entry.nameLength) abort();
  }
  // The tool's strict reading of every entry.
  BFW_Image image;
  // The same checks passed above; a revision 2 archive's dictionary must load too.
  if (BFW_OpenImage(data, size, &image) != W_OK) {
    if (BF_Revision(header) != 2) abort();
    return 0;
  }
  for (const BF_EntryInfo& entry : image.entries) {
    uint64_t delivered = 0;
    const W_Result result = BFW_ExpandFile(data, size, image, entry, [&](const uint8_t*, size_t count) {
      delivered += count;
      return true;
    });
    if (result == W_OK && delivered != entry.size) abort();
  }
  return 0;
}
