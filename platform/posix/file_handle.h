// The POSIX backend's file handles, for the parts of the backend that open files themselves
// (trees open them relative to a folder's descriptor).
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/w_base.h"

namespace kv_posix {

// A W_File handle over an open descriptor, which the handle then owns; 0 (and the descriptor
// closed) on failure.
W_Handle AddFileHandle(int fd);

// The permissions of a file made under `name`: Windows starts any file named as a program, the
// host only one with its execute bits.
mode_t CreationMode(const std::string& name);

}  // namespace kv_posix
