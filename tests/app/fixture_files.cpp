/*
 * Builds pictures, fonts and archives in memory as byte strings, so that the results of Tga and
 * Font can be handed to ArchiveBytes as file contents.
 */
#include "tests/app/fixture_files.h"

#include <gtest/gtest.h>

#include <map>

#include "bigfile/writer/bf_writer.h"
#include "guib/graphics/guib_font.h"
#include "tests/guib/font_fixture.h"

namespace shelltest {

std::string Tga(int width, int height, uint32_t colour) {
  std::string bytes(18, '\0');
  bytes[2] = 2;  // true colour, uncompressed
  bytes[12] = char(width & 0xFF);
  bytes[13] = char(width >> 8);
  bytes[14] = char(height & 0xFF);
  bytes[15] = char(height >> 8);
  bytes[16] = 32;
  bytes[17] = 0x28;  // top row first, 8 bits of alpha
  // Lowest byte first: 0xFF123456 is stored as 56 34 12 FF.
  for (int i = 0; i < width * height; ++i)
    bytes += {char(colour & 0xFF), char(colour >> 8 & 0xFF), char(colour >> 16 & 0xFF), char(colour >> 24)};
  return bytes;
}

std::string Font(int32_t lineHeight) {
  std::map<uint32_t, guibtest::TestGlyph> glyphs;
  for (uint32_t c = 33; c < 127; ++c) glyphs[c] = {lineHeight / 2, 0, 0xFFE0E0E0};
  // The space is narrower and draws nothing: at line height 24 it is 8 wide, the other glyphs 12.
  // Tests work out text widths from these numbers.
  glyphs[' '] = {lineHeight / 3, 0, 0};
  const std::vector<uint8_t> bytes = guibtest::FontRecord(0, GUIB_FONT_VERSION, lineHeight, glyphs).v;
  return std::string(bytes.begin(), bytes.end());
}

std::string ArchiveBytes(const std::vector<std::pair<std::string, std::string>>& files) {
  BFW_MemorySink sink;
  BFW_ArchiveWriter writer(&sink, BFW_Options{});
  EXPECT_EQ(writer.Begin(), W_OK);
  for (const auto& [name, bytes] : files) {
    BFW_FileInfo info;
    info.name = name;
    EXPECT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), W_OK) << name;
  }
  EXPECT_EQ(writer.Finish(), W_OK);
  // The bytes are taken only after Finish has completed the archive.
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

}  // namespace shelltest
