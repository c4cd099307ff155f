/*
 * Reserves address space for a region and commits it from the front on demand, asking the platform
 * only for the bytes past those already committed.
 */
#include "guib/graphics/store_region.h"

#include "platform/w_system.h"

int GUIB_iRegionReserve(GUIB_StoreRegion* region, size_t bytes) {
  GUIB_iRegionRelease(region);
  if (bytes == 0) return 1;
  region->base = static_cast<uint8_t*>(W_ReserveMemory(bytes));
  if (!region->base) return 0;
  region->reserved = bytes;
  return 1;
}

int GUIB_iRegionCommit(GUIB_StoreRegion* region, size_t bytes) {
  if (bytes > region->reserved) return 0;
  if (bytes <= region->committed) return 1;
  if (W_CommitMemory(region->base + region->committed, bytes - region->committed) != W_OK) return 0;
  region->committed = bytes;
  return 1;
}

// Clearing the fields at the end makes a second release do nothing.
void GUIB_iRegionRelease(GUIB_StoreRegion* region) {
  if (region->base) W_ReleaseMemory(region->base, region->reserved);
  *region = GUIB_StoreRegion{};
}
