// Font files are record stores read from the medium: the whole tree is walked the way the
// readers do (containers entered by listing and by type and id, data records found by number,
// bitmap records converted), on whatever bytes arrive.
#include <cstdint>
#include <vector>

#include "guib/graphics/guib_bitmap.h"
#include "guib/graphics/guib_store.h"

namespace {

// Visits every record below the current scope, depth first, without recursion.
void iWalk(c_GUIB_RecordStore* store) {
  std::vector<uint32_t> cursors{0};
  int budget = 20000;
  while (!cursors.empty() && --budget > 0) {
    GUIB_RecordInfo info;
    if (store->NextRecord(&cursors.back(), &info) != W_OK) {
      cursors.pop_back();
      if (!cursors.empty()) store->CloseRecord();
      continue;
    }
    if (info.flags & GUIB_RF_DATA) {
      const uint8_t* data;
      uint32_t size;
      if (store->FindData(info.id, &data, &size) == W_OK && size) {
        volatile uint8_t last = data[size - 1];
        (void)last;
      }
    }
    if (!(info.flags & GUIB_RF_CONTAINER)) continue;
    if (info.type == GUIB_RECORD_BITMAP) {
      c_GUIB_Bitmap* bitmap = new c_GUIB_Bitmap(store, info.id);
      bitmap->Release();
    }
    if (store->OpenRecordAt(info) == W_OK) cursors.push_back(0);
  }
  while (store->CloseRecord() == W_OK) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* store = new c_GUIB_RecordStore(data, size);
  iWalk(store);
  // The font reader's path: container by type and id, then records by number.
  if (store->OpenRecord(0x1002, 0) == W_OK) {
    store->FindData(1, nullptr, nullptr);
    if (store->OpenRecord(0x1003, 'A') == W_OK) store->CloseRecord();
    store->CloseRecord();
  }
  // Appending to a store that was read keeps it consistent.
  if (store->BeginRecord(1, 2, "x") == W_OK) {
    store->WriteDataRecord(1, data, uint32_t(size < 64 ? size : 64));
    store->CloseRecord();
    iWalk(store);
  }
  store->Release();
  return 0;
}
