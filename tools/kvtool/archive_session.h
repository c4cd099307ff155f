// BigFile started for the tool alone: archives only, no prompts, the codec's messages on
// standard error. The archive commands and `image` (for `A.cbf:NAME`) read through it.
#pragma once

#include <string>

namespace kvtool {

class ArchiveSession {
 public:
  ArchiveSession();
  ~ArchiveSession();
  ArchiveSession(const ArchiveSession&) = delete;
  ArchiveSession& operator=(const ArchiveSession&) = delete;

  // Mounts one archive. On failure prints "kvtool WHO: 'path': reason" and returns false.
  bool Mount(const std::string& who, const std::string& path);

 private:
  bool m_started = false;
};

}  // namespace kvtool
