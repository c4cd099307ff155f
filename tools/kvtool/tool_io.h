// Small helpers the command groups share: whole-file and standard-stream I/O, number options.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvtool {

// Joins texts by appending (g++ -O3 warns wrongly about `"text" + std::string` temporaries).
template <typename... Parts>
std::string Join(const Parts&... parts) {
  std::string text;
  (text.append(std::string_view(parts)), ...);
  return text;
}

// Reads all of standard input / a file; false (with a message in *error) when it cannot.
bool ReadStdin(std::vector<uint8_t>* bytes, std::string* error);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
bool WriteStdout(const uint8_t* bytes, size_t count);

// Parses an unsigned decimal or 0x-prefixed hexadecimal number that fits max; nothing else.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t* value);

}  // namespace kvtool
