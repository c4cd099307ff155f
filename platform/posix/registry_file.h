// The POSIX backend's HKEY_LOCAL_MACHINE: its in-memory form and the REGEDIT4 text it is stored
// in. Parsing is strict and bounded by the text: a file damaged by hand is read up to the first
// line that is not valid, and the rest is refused.
#pragma once

#include <string>
#include <vector>

#include "platform/w_base.h"

namespace kv_posix {

// Value types (the Win32 numbers).
inline constexpr uint32_t REG_TYPE_SZ = 1;
inline constexpr uint32_t REG_TYPE_BINARY = 3;
inline constexpr uint32_t REG_TYPE_DWORD = 4;
inline constexpr uint32_t REG_TYPE_MULTI_SZ = 7;

// Windows' limits: a key name component and a value name.
inline constexpr size_t REG_MAX_KEY_NAME = 255;
inline constexpr size_t REG_MAX_VALUE_NAME = 16383;

struct RegValue {
  std::string name;  // "" is the key's default value
  uint32_t type;
  std::string data;  // raw bytes; a REG_SZ holds its terminator
};

struct RegKey {
  std::string path;  // below HKEY_LOCAL_MACHINE, components joined by backslashes
  std::vector<RegValue> values;
};

struct RegHive {
  std::vector<RegKey> keys;  // every key explicitly, parents included

  RegKey* FindKey(const std::string& path);
  // The key, created with any missing parents.
  RegKey& MakeKey(const std::string& path);
  bool HasSubkeys(const std::string& path) const;
  // Removes the key and every key below it; false when it did not exist.
  bool RemoveTree(const std::string& path);
};

// A key path as the registry takes it: one final backslash dropped, no empty component, every
// component at most REG_MAX_KEY_NAME characters. false for anything else (the empty path too).
bool RegNormalizePath(const std::string& path, std::string* normalized);
bool RegSamePath(const std::string& a, const std::string& b);
// Names the text form can carry: no control characters. Windows would take them; this registry
// refuses them rather than write a file it could not read back.
bool RegPrintableName(const std::string& name);

// Parses REGEDIT4 text into an empty hive. W_OK when the whole text is valid; otherwise
// W_ERR_GENERAL, with every key and value before the first bad line kept and *badLine (if given)
// set to that line's number (1-based).
W_Result RegParse(const std::string& text, RegHive* hive, size_t* badLine);
// The REGEDIT4 text of a hive, keys in path order.
std::string RegFormat(const RegHive& hive);

}  // namespace kv_posix
