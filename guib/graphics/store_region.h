// The growing block behind a record store: a limit reserved once, committed in steps as the
// block grows, released at the end. Kept apart so that the store does not care how the memory
// is obtained: a plain heap block today, which may move when it grows (the store keeps offsets,
// never pointers, for that reason).
#pragma once

#include <cstddef>
#include <cstdint>

struct GUIB_StoreRegion {
  uint8_t* base;
  size_t reserved;   // the most the block may grow to
  size_t committed;  // what the store has asked for so far
  size_t capacity;   // what the heap block holds (at least committed)
};

// Sets the limit; no memory is taken yet. 1 on success.
int GUIB_iRegionReserve(GUIB_StoreRegion* region, size_t bytes);
// Makes the first `bytes` bytes usable, keeping the contents. 0 past the limit or when memory
// runs out (the region is unchanged then).
int GUIB_iRegionCommit(GUIB_StoreRegion* region, size_t bytes);
void GUIB_iRegionRelease(GUIB_StoreRegion* region);
