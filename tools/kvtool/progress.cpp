/*
 * Keeps running counts of files and bytes and draws them as one terminal line that is written over
 * in place. Add takes what was finished since the last call, not a total; it counts whether or not
 * the bar is shown, but draws at most once per 100 ms. Done wipes the line and switches drawing
 * off.
 */
#include "tools/kvtool/progress.h"

#include <unistd.h>

#include <cstdio>

namespace kvtool {

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedraw = std::chrono::milliseconds(100);

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", double(bytes) / (1 << 20));
  return text;
}

}  // namespace

Progress::Progress(std::string what, uint64_t totalFiles, uint64_t totalBytes)
    : m_What(std::move(what)), m_TotalFiles(totalFiles), m_TotalBytes(totalBytes), m_Shown(isatty(STDERR_FILENO)) {}

void Progress::Add(uint64_t files, uint64_t bytes) {
  m_Files += files;
  m_Bytes += bytes;
  if (!m_Shown) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - m_LastDrawn < kRedraw) return;
  m_LastDrawn = now;
  Draw();
}

void Progress::Draw() {
  std::string line = "\r" + m_What + " ";
  // The share of the bytes, else of the files, when their total is known.
  const double share = m_TotalBytes ? double(m_Bytes) / double(m_TotalBytes)
                       : m_TotalFiles ? double(m_Files) / double(m_TotalFiles)
                                      : -1.0;
  if (share >= 0) {
    // Rounded to the nearest cell: a share of 0.25 fills int(7.5 + 0.5) = 8 of 30. The percentage
    // is cut instead, so 99.9% still reads 99%.
    const int filled = int(share * kBarWidth + 0.5);
    line += "[" + std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), '.') + "] " +
            std::to_string(int(share * 100)) + "% ";
  }
  line += std::to_string(m_Files) + (m_TotalFiles ? "/" + std::to_string(m_TotalFiles) : "") + " files";
  if (m_TotalBytes || m_Bytes) line += ", " + Megabytes(m_Bytes) + (m_TotalBytes ? "/" + Megabytes(m_TotalBytes) : "") + " MB";
  // The escape erases what a longer line before it left on the right.
  std::fputs((line + "\033[K").c_str(), stderr);
  std::fflush(stderr);
}

void Progress::Done() {
  if (!m_Shown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  // Makes a second Done, as from the destructor, do nothing.
  m_Shown = false;
}

}  // namespace kvtool
