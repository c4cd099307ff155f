// Windows file sharing on the POSIX host. Every open of a file says what it does with the file
// (its access) and what it lets others do meanwhile (its share mode); an open or a delete that
// clashes with an open handle, in this process or another, is refused as Windows refuses it. The
// running program's own file counts as open for reading, sharing reading only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kv_posix {

// Access and share bits of an open.
inline constexpr uint32_t kShareRead = 1;
inline constexpr uint32_t kShareWrite = 2;
inline constexpr uint32_t kShareDelete = 4;
inline constexpr uint32_t kShareAll = kShareRead | kShareWrite | kShareDelete;

struct ShareMode {
  uint32_t access;  // kShare* bits the handle uses
  uint32_t share;   // kShare* bits it grants to the file's other handles
};

// Opens the host file (flags as for open(), without O_TRUNC) and registers the mode once it
// agrees with every other open handle of the file. With `truncate` the file is emptied only after
// that check, so a refused create leaves the other writer's data alone. The descriptor, or -1
// with errno EBUSY for a sharing conflict (other errno values as open() sets them).
int OpenShared(const std::string& host, int flags, mode_t createMode, ShareMode mode, bool truncate);
// The same for the entry `name` of the folder open as `dirFd`, never following it (O_NOFOLLOW is
// added to the flags).
int OpenSharedAt(int dirFd, const std::string& name, int flags, mode_t createMode, ShareMode mode, bool truncate);

// Unlinks the host file unless a handle open on it does not share deletion. 0, or the errno of
// the failure (EBUSY for a file in use).
int UnlinkShared(const std::string& host);
// The same for the entry `name` of the folder open as `dirFd` (or AT_FDCWD), never following it.
int UnlinkSharedAt(int dirFd, const std::string& name);

}  // namespace kv_posix
