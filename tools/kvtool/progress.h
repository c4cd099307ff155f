// Progress of a long command on standard error: a bar with files and bytes when standard error
// is a terminal, redrawn a few times a second and cleared at the end; nothing at all otherwise,
// so that scripts and tests see only the command's final line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kvtool {

class Progress {
 public:
  // Totals of 0 are unknown: the bar then counts without a share.
  Progress(std::string what, uint64_t totalFiles, uint64_t totalBytes);
  ~Progress() { Done(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Add(uint64_t files, uint64_t bytes);
  // Clears the bar; the command prints its own last line.
  void Done();

 private:
  void Draw();

  std::string m_What;
  uint64_t m_TotalFiles, m_TotalBytes;
  uint64_t m_Files = 0, m_Bytes = 0;
  bool m_Shown;
  std::chrono::steady_clock::time_point m_LastDrawn{};
};

}  // namespace kvtool
