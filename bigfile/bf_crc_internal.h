// The ways BF_Crc32 is computed, apart, so that each can be checked against the definition on any
// machine that runs it.
#pragma once

#include <cstddef>
#include <cstdint>

using BF_iCrcFunction = uint32_t (*)(uint32_t crc, const void* data, size_t size);

// Tables, sixteen bytes a step: runs everywhere.
uint32_t BF_iCrc32Slices(uint32_t crc, const void* data, size_t size);

// Folding with carry-less multiplication; null where the processor cannot multiply so.
BF_iCrcFunction BF_iCrc32Folding();
