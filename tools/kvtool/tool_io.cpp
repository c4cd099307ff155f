/*
 * Reads and writes whole streams of bytes and parses numbers strictly. The readers return false
 * with a message in *error, and the vector may then hold part of the data. ParseNumber leaves
 * *value alone when it refuses a text. Nothing is kept between calls.
 */
#include "tools/kvtool/tool_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kvtool {

bool ReadStdin(std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  uint8_t buffer[1 << 16];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
    bytes->insert(bytes->end(), buffer, buffer + got);
    // A short read means the end or an error; ferror tells which.
    if (got < sizeof buffer) break;
  }
  if (std::ferror(stdin)) {
    *error = kvtool::Join("cannot read standard input: ", std::strerror(errno));
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = kvtool::Join("cannot open '", path, "'");
    return false;
  }
  // One read of the size the system gives; a file that grows meanwhile is read on to its end.
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  // An unknown size, or one of 1 TiB and more, starts at 0 and leaves all reading to the loop.
  bytes->resize(!ec && size < (uintmax_t(1) << 40) ? size_t(size) : 0);
  size_t used = std::fread(bytes->data(), 1, bytes->size(), file);
  // A full buffer does not prove the end, so reading goes on in 64 KiB steps until one falls
  // short.
  while (used == bytes->size() && !std::ferror(file) && !std::feof(file)) {
    bytes->resize(used + (1 << 16));
    used += std::fread(bytes->data() + used, 1, bytes->size() - used, file);
  }
  bytes->resize(used);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *error = kvtool::Join("cannot read '", path, "'");
    return false;
  }
  return true;
}

bool WriteStdout(const uint8_t* bytes, size_t count) {
  // The flush brings out write errors that buffering would hide.
  return std::fwrite(bytes, 1, count, stdout) == count && std::fflush(stdout) == 0;
}

bool ParseNumber(const std::string& text, uint64_t max, uint64_t* value) {
  if (text.empty()) return false;
  unsigned base = 10;
  size_t i = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  uint64_t result = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = unsigned(c - 'A' + 10);
    else
      return false;
    // Tests before multiplying, so nothing overflows: with max 255, "256" stops as 25 > (255 - 6)
    // / 10 = 24.
    if (result > (max - digit) / base) return false;
    result = result * base + digit;
  }
  *value = result;
  return true;
}

}  // namespace kvtool
