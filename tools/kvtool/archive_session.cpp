/*
 * Runs the BigFile reader for as long as one session object lives. The constructor sets the
 * codec's message hook before starting the reader, and the destructor undoes both in reverse
 * order. A failed start is only remembered in m_started; the next Mount reports it and touches no
 * archive.
 */
#include "tools/kvtool/archive_session.h"

#include <cstdio>

#include "bigfile/bigfile.h"
#include "bigfile/lzw/lzw.h"

namespace kvtool {

namespace {

void MessageToStderr(const char* message) { std::fputs(message, stderr); }

const char* MountText(int result) {
  switch (result) {
    case -1:
      return "cannot be opened";
    case BF_ERR_FORMAT:
      return "damaged or not an archive";
    case BF_ERR_DIRECTORY:
      return "holds an empty name or too many names";
    case BF_ERR_MEMORY:
      return "out of memory";
    default:
      return "cannot be read";
  }
}

}  // namespace

ArchiveSession::ArchiveSession() {
  LZW_SetMessageHook(MessageToStderr);
  const BF_Config config{"*.cbf", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr};
  // Only 1 counts as started here, while BF_LoadArchive signals success with 0. BF_Exit is skipped
  // after a failed start.
  m_started = BF_Init(&config) == 1;
}

ArchiveSession::~ArchiveSession() {
  if (m_started) BF_Exit();
  LZW_SetMessageHook(nullptr);
}

bool ArchiveSession::Mount(const std::string& who, const std::string& path) {
  if (!m_started) {
    std::fprintf(stderr, "kvtool %s: the archive reader does not start (out of memory?)\n", who.c_str());
    return false;
  }
  const int result = BF_LoadArchive(path.c_str(), BF_MOUNT_NORMAL);
  if (result != 0) {
    std::fprintf(stderr, "kvtool %s: '%s': %s\n", who.c_str(), path.c_str(), MountText(result));
    return false;
  }
  return true;
}

}  // namespace kvtool
