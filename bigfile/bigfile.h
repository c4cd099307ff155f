// BigFile: the system's virtual file system over the mounted cbf archives and the disk.
#pragma once

#include <cstdint>

#include "platform/w_base.h"

// Result codes of mounting and unmounting (they share W_Result with the platform codes).
inline constexpr W_Result BF_ERR_MEMORY = 0x10000001;
inline constexpr W_Result BF_ERR_DIRECTORY = 0x10000003;
inline constexpr W_Result BF_ERR_IO = 0x10000006;
inline constexpr W_Result BF_ERR_FORMAT = 0x10000007;
inline constexpr W_Result BF_ERR_LIST = 0x1000000B;
inline constexpr W_Result BF_ERR_NOT_INIT = 0x1000000D;

// How a file's bytes are stored in an archive.
inline constexpr uint32_t BF_STORE_PLAIN = 0;
inline constexpr uint32_t BF_STORE_BLOCKS = 1;
inline constexpr uint32_t BF_STORE_MASKED = 2;

// Mount modes of BF_LoadArchive.
inline constexpr int BF_MOUNT_NORMAL = 0;
inline constexpr int BF_MOUNT_FIRST = 1;
inline constexpr int BF_MOUNT_BY_KEY = 2;
inline constexpr int BF_MOUNT_LAST = 3;
