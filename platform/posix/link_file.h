// The bytes of a shell link file in the documented binary format of Windows shortcuts, so that
// a link made on this backend is the same artefact Windows makes and Windows tools read it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/w_shell.h"

namespace kv_posix {

// What the link records of its target when it was made (all zero for a target that is missing).
struct LinkTargetInfo {
  uint32_t attributes;
  uint64_t writeTime;  // Windows FILETIME
  uint32_t size;       // low 32 bits
};

// The whole file: header, link information with the target's full path as the local base path,
// then the Unicode string data (description, path relative to the link's folder, working
// directory, arguments, icon location) of the texts present, and the terminal block.
// `fullTarget` and `linkFolder` are absolute Windows paths; narrow texts widen byte for byte.
std::string ShellLinkBytes(const W_ShellLink& link, const std::string& fullTarget,
                           const std::string& linkFolder, const LinkTargetInfo& target);

// The relative path from a folder to a file ("..\a\b.exe"), empty when they are on different
// drives. Both are absolute Windows paths; names compare without regard to ASCII case.
std::string RelativeWindowsPath(const std::string& folder, const std::string& file);

}  // namespace kv_posix
