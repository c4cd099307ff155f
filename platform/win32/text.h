// Win32 backend, shared by its files: sizes as the counts Win32 takes, and names made wide.
#pragma once

#include <windows.h>

#include <climits>
#include <string>

namespace kv_win32 {

inline DWORD Capacity(size_t capacity) { return capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity); }

inline int IntCapacity(size_t capacity) { return capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity); }

// A narrow name in the process code page, as every W_ path arrives, in UTF-16; false when it is
// not text of that code page.
inline bool AcpToWide(const char* text, std::wstring* wide) {
  wide->clear();
  if (!text) return false;
  if (!*text) return true;
  const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (units <= 0) return false;
  wide->resize(static_cast<size_t>(units));
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, wide->data(), units) != units) return false;
  wide->pop_back();  // the terminator, which std::wstring keeps by itself
  return true;
}

}  // namespace kv_win32
