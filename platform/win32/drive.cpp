// Win32 backend of the drive scans: the logical drives, their types and their free room.
#include <windows.h>

#include "platform/w_file.h"

int W_GetLogicalDriveStrings(char* dst, size_t capacity) {
  if (!dst || capacity == 0) return 0;
  const DWORD room = capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity);
  const DWORD length = GetLogicalDriveStringsA(room, dst);
  // A list that does not fit comes back as the length it would need.
  return length == 0 || length >= room ? 0 : static_cast<int>(length);
}

uint32_t W_GetDriveType(const char* root) { return root ? GetDriveTypeA(root) : W_DRIVE_NO_ROOT_DIR; }

W_Result W_GetDiskFreeSpace(const char* root, W_DiskSpace* space) {
  if (!root || !space) return W_ERR_PARAM;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
    return W_ERR_GENERAL;
  *space = W_DiskSpace{sectorsPerCluster, bytesPerSector, freeClusters, totalClusters};
  return W_OK;
}
