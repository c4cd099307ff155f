// Window classes on X11: the Linux host window carries its Win32-style class name in a property
// of this name (a UTF-8 string), so that a second process can find it as FindWindow would.
#pragma once

namespace kv_posix {

inline constexpr const char* kWindowClassProperty = "_KV_WINDOW_CLASS";

}  // namespace kv_posix
