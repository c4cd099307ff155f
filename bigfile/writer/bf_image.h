// Strict reading of a whole archive held in memory, for the writer's round-trip tests and the
// archive fuzz target: every block chain is walked and every stream decoded to exactly its
// stated length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bigfile/bf_format.h"
#include "bigfile/zstd/zstd_block.h"

struct BFW_Image {
  BF_ArchiveHeader header{};
  std::vector<uint8_t> directory;     // prepared: revision 1 and 2 bodies unmasked
  std::vector<BF_EntryInfo> entries;  // names point into directory
  std::shared_ptr<ZB_Dictionary> zstd;  // revision 2 only (possibly empty)
};

// Parses the header and the directory of an archive image of size bytes.
W_Result BFW_OpenImage(const uint8_t* bytes, size_t size, BFW_Image* image);

// Expands one file's stored bytes and hands them to `piece` in order (one call per block for a
// block chain). A chain must lie inside the image, its blocks carry the right magic, their
// streams decode to exactly their stated length, and the lengths add up to the file's size;
// otherwise BF_ERR_FORMAT. W_ERR_MEMORY when a block's buffer cannot be had.
using BFW_PieceFn = std::function<bool(const uint8_t* bytes, size_t count)>;
W_Result BFW_ExpandFile(const uint8_t* bytes, size_t size, const BF_EntryInfo& entry, const BFW_PieceFn& piece);
// The same for an entry of `image`, whose zstd chains (revision 2) decode with its dictionary.
W_Result BFW_ExpandFile(const uint8_t* bytes, size_t size, const BFW_Image& image, const BF_EntryInfo& entry,
                        const BFW_PieceFn& piece);
