// The POSIX backend's stand-in for a Windows machine: one folder (KV_MACHINE) holds drive C:,
// the registry file and the lock files of named mutexes; drive Z: is the host's root.
#pragma once

#include <string>

namespace kv_posix {

// The machine folder (with its drive_c), created when missing.
std::string MachineFolder();
// A host path (absolute) as the program sees it: "Z:\..." with backslashes.
std::string HostToWindowsPath(const std::string& hostPath);

}  // namespace kv_posix
