// POSIX backend of the drive scans. The machine has two fixed drives: C: (its drive_c folder)
// and Z: (the host's root). Their free room comes from statvfs, counted in the clusters of the
// file system's fragment size, as Windows counts it.
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/posix/machine.h"
#include "platform/w_file.h"

namespace {

constexpr char kDrives[] = "CZ";

// The drive letter of a root ("C:\\", "c:", "C:/"), or 0.
char DriveOf(const char* root) {
  if (!root || !root[0] || root[1] != ':') return 0;
  if (root[2] != 0 && ((root[2] != '\\' && root[2] != '/') || root[3] != 0)) return 0;
  const char letter = root[0] >= 'a' && root[0] <= 'z' ? char(root[0] - 32) : root[0];
  return std::strchr(kDrives, letter) && letter ? letter : 0;
}

}  // namespace

int W_GetLogicalDriveStrings(char* dst, size_t capacity) {
  // "C:\\", "Z:\\" and the closing empty string.
  constexpr size_t kLength = 2 * 4;
  if (!dst || capacity < kLength + 1) return 0;
  char* out = dst;
  for (const char* letter = kDrives; *letter; ++letter) {
    *out++ = *letter;
    *out++ = ':';
    *out++ = '\\';
    *out++ = 0;
  }
  *out = 0;
  return int(kLength);
}

uint32_t W_GetDriveType(const char* root) { return DriveOf(root) ? W_DRIVE_FIXED : W_DRIVE_NO_ROOT_DIR; }

W_Result W_GetDiskFreeSpace(const char* root, W_DiskSpace* space) {
  const char letter = DriveOf(root);
  if (!letter || !space) return W_ERR_PARAM;
  std::string host;
  struct statvfs fs;
  if (!kv_posix::HostPath(std::string(1, letter) + ":\\", &host) || statvfs(host.c_str(), &fs) != 0)
    return W_ERR_GENERAL;
  // Sectors of 512 bytes where the fragment size allows; the counts stop at what 32 bits hold.
  const uint64_t fragment = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  const bool sectors = fragment >= 512 && fragment % 512 == 0;
  space->bytesPerSector = sectors ? 512 : uint32_t(fragment);
  space->sectorsPerCluster = sectors ? uint32_t(fragment / 512) : 1;
  space->freeClusters = uint32_t(std::min<uint64_t>(fs.f_bavail, 0xFFFFFFFFu));
  space->totalClusters = uint32_t(std::min<uint64_t>(fs.f_blocks, 0xFFFFFFFFu));
  return W_OK;
}
