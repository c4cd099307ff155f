// c_GUIB_RecordStore from a file: read whole through BigFile straight into the store's block.
#include "bigfile/bigfile.h"
#include "guib/graphics/guib_store.h"

c_GUIB_RecordStore::c_GUIB_RecordStore(const char* fileName, size_t largest)
    : c_GUIB_RecordStore() {
  if (!fileName) return;
  const BF_Handle file = BF_Open(fileName, BF_OPEN_READ);
  if (!file) return;
  const uint64_t size = BF_GetSize(file);
  uint8_t* block = size <= largest ? iPrepareBlock(size_t(size)) : nullptr;
  uint64_t done = 0;
  while (block && done < size) {
    const uint64_t left = size - done;
    const uint32_t got = BF_Read(file, block + done, left > 0x40000000 ? 0x40000000 : uint32_t(left));
    if (got == 0) break;
    done += got;
  }
  BF_Close(file);
  // Only a store read whole is used; anything less stays empty.
  if (block && done == size) iAcceptBlock(size_t(size));
}
