// The POSIX backend's stand-in for a Windows machine: one folder (KV_MACHINE) holds drive C:,
// the registry file and the lock files of named mutexes; drive Z: is the host's root. Paths keep
// Windows syntax in the logic and become host paths only here.
#pragma once

#include <string>

#include "platform/w_base.h"

namespace kv_posix {

// The machine folder (with its drive_c), created when missing.
std::string MachineFolder();
// Makes the host folder and every missing parent.
void MakeDirectories(const std::string& hostPath);

// A host path (absolute) as the program sees it: "C:\..." inside the machine's drive_c,
// otherwise "Z:\..." with backslashes.
std::string HostToWindowsPath(const std::string& hostPath);

// The absolute form of a Windows path, as GetFullPathName gives it: made absolute against the
// current directory (or drive), separators turned into backslashes, "." and ".." resolved (".."
// never climbs above the drive's root). false for an empty path, a UNC path, an unknown drive or
// a result of W_MAX_PATH characters or more.
bool FullWindowsPath(const std::string& path, std::string* full);

// The host path of a Windows path. Each component that does not exist under its exact name is
// looked up without regard to ASCII case; components that are not there at all stay as given (so
// that files can be created). false when the path is unusable (see FullWindowsPath, or a component
// holds a character Windows forbids in names). *isDriveRoot tells whether it names a drive's root;
// *absent whether the look-ups showed that nothing is there (false also when it was not asked).
bool HostPath(const std::string& windowsPath, std::string* host, bool* isDriveRoot = nullptr,
              bool* absent = nullptr);

// HostPath for a name about to be made, where every look-up counts: in a folder whose names are
// kept (folder_names.h) they answer without a look at the file system. Those names can miss an
// entry another process made in the same clock tick as their last check, so *absent is a
// hint: make the file exclusively and look again by HostPath when it turns out to be there.
bool HostPathToMake(const std::string& windowsPath, std::string* host, bool* absent);

// Converts between UTF-16 and the host's file-name encoding (UTF-8). Unpaired surrogates and
// invalid bytes become U+FFFD.
std::string WideToHost(const W_WChar* text);
std::u16string HostToWide(const std::string& text);

// Windows FILETIME (100 ns units since 1601) of a host time.
uint64_t FileTimeOf(int64_t seconds, int64_t nanoseconds);

}  // namespace kv_posix
