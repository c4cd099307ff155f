// Helpers of the picture loader tests: fixtures, the Netpbm source pictures they were made from,
// decoded pictures that free themselves, and sources that hand out bytes in small pieces.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "guib/graphics/guib_image.h"

namespace imagetest {

// The fixture folder through the platform layer's file names: drive Z: is the host's root on
// both backends (Wine maps it so, the POSIX backend too).
inline std::string FixturePath(const std::string& name) {
  return std::string("Z:") + KV_GUIB_FIXTURES + "/" + name;
}

inline std::vector<uint8_t> ReadAll(c_GUIB_ImageSource& source) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  while (const uint32_t got = source.Read(chunk, sizeof chunk)) bytes.insert(bytes.end(), chunk, chunk + got);
  return bytes;
}

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
  c_GUIB_FileImageSource file(FixturePath(name).c_str());
  EXPECT_TRUE(file.IsOpen()) << name;
  return ReadAll(file);
}

// A picture as RGB or RGBA bytes, top row first.
struct Picture {
  uint32_t width = 0, height = 0, channels = 0;
  std::vector<uint8_t> bytes;
};

// The binary Netpbm forms the fixture script writes: P5 (grey, returned as RGB), P6, P7 RGB_ALPHA.
inline Picture ReadNetpbm(const std::string& name) {
  const std::vector<uint8_t> file = ReadFixture(name);
  const std::string text(file.begin(), file.end());
  Picture p;
  size_t headerEnd = 0;
  uint32_t fileChannels = 0;
  if (text.rfind("P7\n", 0) == 0) {
    headerEnd = text.find("ENDHDR\n") + 7;
    std::istringstream in(text.substr(0, headerEnd));
    std::string key;
    while (in >> key) {
      if (key == "WIDTH") in >> p.width;
      if (key == "HEIGHT") in >> p.height;
      if (key == "DEPTH") in >> fileChannels;
    }
  } else {
    std::istringstream in(text);
    std::string magic;
    uint32_t maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    headerEnd = size_t(in.tellg()) + 1;
    fileChannels = magic == "P5" ? 1 : 3;
  }
  p.channels = fileChannels == 1 ? 3 : fileChannels;
  const size_t count = size_t(p.width) * p.height;
  EXPECT_EQ(file.size(), headerEnd + count * fileChannels) << name;
  for (size_t i = 0; i < count && headerEnd + (i + 1) * fileChannels <= file.size(); ++i)
    for (uint32_t c = 0; c < p.channels; ++c)
      p.bytes.push_back(file[headerEnd + i * fileChannels + (fileChannels == 1 ? 0 : c)]);
  return p;
}

// A decoded picture that frees its pixels.
struct Decoded {
  GUIB_ImageData data{};
  int ok = 0;
  Decoded() = default;
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;
  ~Decoded() { std::free(data.pixels); }
};

// Hands out at most `piece` bytes per read, as a slow medium might.
class PieceSource : public c_GUIB_ImageSource {
 public:
  PieceSource(const std::vector<uint8_t>& bytes, uint32_t piece) : m_Memory(bytes.data(), bytes.size()), m_Piece(piece) {}
  uint32_t Read(void* buffer, uint32_t length) override { return m_Memory.Read(buffer, length < m_Piece ? length : m_Piece); }
  int Skip(int64_t offset) override { return m_Memory.Skip(offset); }

 private:
  c_GUIB_MemoryImageSource m_Memory;
  uint32_t m_Piece;
};

inline void Decode(Decoded* out, const std::vector<uint8_t>& bytes, int type, uint32_t piece = 0) {
  c_GUIB_MemoryImageSource memory(bytes.data(), bytes.size());
  PieceSource pieces(bytes, piece);
  c_GUIB_ImageSource& source = piece ? static_cast<c_GUIB_ImageSource&>(pieces) : memory;
  out->ok = GUIB_LoadImageFrom(source, type, &out->data);
}

// Little-endian field writers for pictures laid out byte by byte.
inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

}  // namespace imagetest
