// A progressive greyscale JPEG laid out byte by byte: one DC scan, then any number of AC scans
// that carry no data at all. Such a file is a few bytes per scan whatever the picture's size,
// yet every scan is a pass over all of the picture's blocks. Every sample decodes to 128.
#pragma once

#include <cstdint>
#include <vector>

namespace imagetest {

inline std::vector<uint8_t> EmptyScansJpeg(uint16_t width, uint16_t height, int acScans) {
  std::vector<uint8_t> file = {0xFF, 0xD8};
  auto segment = [&file](uint8_t marker, const std::vector<uint8_t>& body) {
    const size_t length = body.size() + 2;
    file.insert(file.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
    file.insert(file.end(), body.begin(), body.end());
  };
  // Frame: 8-bit samples, one component (id 1, no subsampling, quantisation table 0).
  segment(0xC2, {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0});
  std::vector<uint8_t> quant(65, 1);
  quant[0] = 0;
  segment(0xDB, quant);
  // Huffman tables DC 0 and AC 0: a single one-bit code each, for the symbol 0.
  for (uint8_t tableClass : {0x00, 0x10}) {
    std::vector<uint8_t> table(18, 0);
    table[0] = tableClass;
    table[1] = 1;
    segment(0xC4, table);
  }
  segment(0xDA, {1, 1, 0x00, 0, 0, 0x00});  // DC first scan
  for (int i = 0; i < acScans; ++i) segment(0xDA, {1, 1, 0x00, 1, 63, 0x00});
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

}  // namespace imagetest
