// c_GUIB_RecordStore from a file: read whole through BigFile straight into the store's block.
#include <cstdint>

#include "bigfile/bigfile.h"
#include "guib/graphics/guib_store.h"

c_GUIB_RecordStore::c_GUIB_RecordStore(const char* fileName) : c_GUIB_RecordStore() {
  iReadFile(fileName, SIZE_MAX);
}

c_GUIB_RecordStore* c_GUIB_RecordStore::FromFile(const char* fileName, size_t largest) {
  auto* store = new c_GUIB_RecordStore();
  store->iReadFile(fileName, largest);
  return store;
}

void c_GUIB_RecordStore::iReadFile(const char* fileName, size_t largest) {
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
