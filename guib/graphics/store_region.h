// The growing block behind a record store: address space reserved once, committed in steps as
// the block grows, released at the end. The block never moves, so pointers into a store stay
// valid for the store's life.
#pragma once

#include <cstddef>
#include <cstdint>

struct GUIB_StoreRegion {
  uint8_t* base;
  size_t reserved;   // the most the block may grow to
  size_t committed;  // what the store has asked for so far
};

// Reserves `bytes` of address space (releasing an earlier reservation). 1 on success.
int GUIB_iRegionReserve(GUIB_StoreRegion* region, size_t bytes);
// Makes the first `bytes` bytes usable, keeping the contents. 0 past the reservation or when
// memory runs out (the region is unchanged then).
int GUIB_iRegionCommit(GUIB_StoreRegion* region, size_t bytes);
void GUIB_iRegionRelease(GUIB_StoreRegion* region);
