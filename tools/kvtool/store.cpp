// kvtool store: record stores (font files and stored bitmaps). `dump` prints the record tree,
// read through the same store code the setup program uses, so a file that dumps cleanly is one
// the program can walk.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "guib/graphics/guib_store.h"
#include "tools/kvtool/commands.h"
#include "tools/kvtool/tool_io.h"

namespace {

int Dump(const kvtool::Args& args) {
  const char* path = args.Operand(0).c_str();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return args.Fail(kvtool::Join("cannot read '", path, "'"));
  }
  // The extra parentheses around the first argument keep this from being read as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto* store = new c_GUIB_RecordStore(bytes.data(), bytes.size());
  const uint8_t* block;
  uint32_t size = 0;
  // The size comes back in 32 bits, so it cannot equal that of a file of 4 GiB or more; the
  // comparison catches those.
  if (store->GetBlock(&block, &size) != W_OK || size != bytes.size()) {
    store->Release();
    return args.Fail(kvtool::Join("'", path, "' is too large for a record store (at most 4 GiB)"));
  }
  std::printf("%s: %u bytes\n", path, size);
  // Depth first without recursion: one cursor per open container.
  std::vector<uint32_t> cursors{0};
  int status = 0;
  while (!cursors.empty()) {
    GUIB_RecordInfo info;
    const W_Result r = store->NextRecord(&cursors.back(), &info);
    if (r != W_OK) {
      // Not found is the plain end of a container. Any other code ends that container only: the
      // walk resumes in its parent, where the parent's cursor stands, and the exit code becomes 1.
      if (r != GUIB_ERR_STORE_NOT_FOUND) {
        std::fprintf(stderr, "kvtool store dump: %s: a damaged record at depth %zu (code %d); the records after it are not shown\n",
                     path, cursors.size() - 1, r);
        status = 1;
      }
      // The first cursor walks the file's top level, which no OpenRecordAt opened, so nothing is
      // closed when it goes.
      cursors.pop_back();
      if (!cursors.empty()) store->CloseRecord();
      continue;
    }
    // Two spaces a level: at depth 3 the empty string is padded to 6 columns.
    const int indent = int(cursors.size() - 1) * 2;
    if (info.flags & GUIB_RF_CONTAINER) {
      std::printf("%*scontainer type 0x%04X id %u \"%s\" at 0x%X: header %u, content %u bytes\n",
                  indent, "", info.type, info.id, info.name, info.offset, info.headerSize,
                  info.contentSize);
      // A cursor is pushed only for a container that did open, which keeps each later CloseRecord
      // paired with an open.
      if (store->OpenRecordAt(info) == W_OK) cursors.push_back(0);
    } else {
      std::printf("%*sdata %u at 0x%X: %u bytes%s\n", indent, "", info.id, info.offset,
                  info.contentSize, info.flags & GUIB_RF_DATA ? "" : " (no record kind flag)");
    }
  }
  store->Release();
  return status;
}

const kvtool::Command kCommands[] = {
    {"store", "dump", "FILE",
     "Prints the record tree of a record store (a font file, a stored bitmap) as the setup program walks it.", {}, 1,
     1, Dump},
};

}  // namespace

std::span<const kvtool::Command> KvTool_StoreCommands() { return kCommands; }
