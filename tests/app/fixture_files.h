// Files of a distribution that the shell's tests pack into their archives.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace shelltest {

// A TGA picture of width x height in one colour (ARGB), uncompressed, 32 bits.
std::string Tga(int width, int height, uint32_t colour);
// A font file of the given line height with block glyphs for the printable ASCII characters.
std::string Font(int32_t lineHeight);
// The bytes of an archive holding the files (name, contents) as stored files.
std::string ArchiveBytes(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace shelltest
