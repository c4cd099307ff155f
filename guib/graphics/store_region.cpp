#include "guib/graphics/store_region.h"

#include <cstring>

#include "platform/w_base.h"

int GUIB_iRegionReserve(GUIB_StoreRegion* region, size_t bytes) {
  GUIB_iRegionRelease(region);
  region->reserved = bytes;
  return 1;
}

int GUIB_iRegionCommit(GUIB_StoreRegion* region, size_t bytes) {
  if (bytes > region->reserved) return 0;
  if (bytes <= region->capacity) {
    if (bytes > region->committed) region->committed = bytes;
    return 1;
  }
  // Grows geometrically, so that a store written in many small pieces is copied only a few times.
  size_t capacity = region->capacity < region->reserved / 2 ? region->capacity * 2 : region->reserved;
  if (capacity < bytes) capacity = bytes;
  auto* base = static_cast<uint8_t*>(W_AllocNamed(capacity, "Record store", W_TAG_GUIB_OBJECTS));
  if (!base) return 0;
  if (region->committed) std::memcpy(base, region->base, region->committed);
  W_Free(region->base);
  region->base = base;
  region->capacity = capacity;
  region->committed = bytes;
  return 1;
}

void GUIB_iRegionRelease(GUIB_StoreRegion* region) {
  W_Free(region->base);
  *region = GUIB_StoreRegion{};
}
