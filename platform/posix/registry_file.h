// The POSIX backend's HKEY_LOCAL_MACHINE: its in-memory form and the REGEDIT4 text it is stored
// in. Parsing is strict and bounded by the text: a file damaged by hand is read up to the first
// line that is not valid, and the rest is refused. Keys form a tree that holds each name once,
// so memory and time stay proportional to the text however deep its keys go.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/w_base.h"

namespace kv_posix {

// Value types (the Win32 numbers).
inline constexpr uint32_t REG_TYPE_SZ = 1;
inline constexpr uint32_t REG_TYPE_BINARY = 3;
inline constexpr uint32_t REG_TYPE_DWORD = 4;
inline constexpr uint32_t REG_TYPE_MULTI_SZ = 7;

// Windows' limits: a key name component, the depth of a key below its root, a value name.
inline constexpr size_t REG_MAX_KEY_NAME = 255;
inline constexpr size_t REG_MAX_KEY_DEPTH = 512;
inline constexpr size_t REG_MAX_VALUE_NAME = 16383;
// The kernel names a key "\REGISTRY\MACHINE\" + its path in a counted string of at most 32767
// characters; a longer path below HKEY_LOCAL_MACHINE cannot exist.
inline constexpr size_t REG_MAX_KEY_PATH = 32767 - 18;

struct RegValue {
  std::string name;  // "" is the key's default value
  uint32_t type;
  std::string data;  // raw bytes; a REG_SZ holds its terminator
};

// Names of keys and values compare without regard to case (ASCII), and order as the file lists
// them: by their upper-case bytes.
struct RegNameLess {
  bool operator()(std::string_view a, std::string_view b) const;
};

class RegKey {
 public:
  RegKey(std::string name, RegKey* parent) : name_(std::move(name)), parent_(parent) {}
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  const std::string& Name() const { return name_; }
  RegKey* Parent() const { return parent_; }
  // The path below HKEY_LOCAL_MACHINE, components joined by backslashes, in the stored case.
  std::string Path() const;

  // Values in the order they were first set.
  const std::vector<RegValue>& Values() const { return values_; }
  RegValue* FindValue(std::string_view name);
  // Sets the value; one of the same name is replaced and keeps its place and its name's case.
  RegValue& SetValue(RegValue value);
  bool RemoveValue(std::string_view name);

  RegKey* FindChild(std::string_view name) const;
  RegKey& MakeChild(std::string_view name);
  bool RemoveChild(std::string_view name);
  bool HasSubkeys() const { return !children_.empty(); }

  struct ChildLess {
    using is_transparent = void;
    bool operator()(const std::unique_ptr<RegKey>& a, const std::unique_ptr<RegKey>& b) const;
    bool operator()(const std::unique_ptr<RegKey>& a, std::string_view b) const;
    bool operator()(std::string_view a, const std::unique_ptr<RegKey>& b) const;
  };
  using Children = std::set<std::unique_ptr<RegKey>, ChildLess>;
  // Subkeys in the order of their names.
  const Children& Subkeys() const { return children_; }

  // Whether the text lists the key on a line of its own even when a subkey implies it.
  bool listed = false;

 private:
  std::string name_;
  RegKey* parent_;
  std::vector<RegValue> values_;
  std::unordered_map<std::string, size_t> valueIndex_;  // upper-case name -> place in values_
  Children children_;
};

class RegHive {
 public:
  RegHive() : root_("", nullptr) {}

  // Paths are normalized (RegNormalizePath).
  RegKey* FindKey(const std::string& path);
  // The key, created with any missing parents; every key made here is listed in the text, as
  // Windows exports each key of a tree.
  RegKey& MakeKey(const std::string& path);
  bool HasSubkeys(const std::string& path);
  // Removes the key and every key below it; false when it did not exist.
  bool RemoveTree(const std::string& path);
  size_t KeyCount() const;
  void Clear();

  const RegKey& Root() const { return root_; }
  RegKey& Root() { return root_; }

 private:
  RegKey root_;  // HKEY_LOCAL_MACHINE itself, never written
};

// A key path as the registry takes it: one final backslash dropped, no empty component, every
// component at most REG_MAX_KEY_NAME characters, at most REG_MAX_KEY_DEPTH components and
// REG_MAX_KEY_PATH characters. false for anything else (the empty path too). path and
// *normalized may be the same string.
bool RegNormalizePath(const std::string& path, std::string* normalized);
bool RegSamePath(const std::string& a, const std::string& b);
// Names the text form can carry: no control characters. Windows would take them; this registry
// refuses them rather than write a file it could not read back.
bool RegPrintableName(std::string_view name);

// Parses REGEDIT4 text into the hive, which it empties first. W_OK when the whole text is valid;
// otherwise W_ERR_GENERAL, with every key and value before the first bad line kept and *badLine
// (if given) set to that line's number (1-based). A key line lists its key; parents it implies
// exist but are only written again while nothing else keeps them.
W_Result RegParse(const std::string& text, RegHive* hive, size_t* badLine);
// The REGEDIT4 text of a hive, keys in path order. A key is written when it was listed, has
// values or has no subkeys; a key left out is implied by the subkeys written below it.
std::string RegFormat(const RegHive& hive);

}  // namespace kv_posix
