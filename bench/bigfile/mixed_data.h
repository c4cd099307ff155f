// A deterministic mix of the kinds of bytes a game's distribution holds: 41% text, 39%
// binary-like records, 20% random bytes, in shuffled segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> MakeMixedData(size_t size);
