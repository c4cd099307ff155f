// CRC-32 of archived files' expanded bytes: the reflected IEEE polynomial 0xEDB88320 with the
// usual inversion before and after, so a file's value matches what common tools report for it.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues a CRC over `size` more bytes. 0 is the CRC of no bytes: start with it and pass each
// following piece the value the previous one returned; the pieces may be of any sizes.
uint32_t BF_Crc32(uint32_t crc, const void* data, size_t size);
// The CRC of two pieces one after the other, from the CRC of each and the second one's size: so
// pieces can be checked apart, on different threads, and joined in order.
uint32_t BF_Crc32Combine(uint32_t first, uint32_t second, size_t secondSize);
