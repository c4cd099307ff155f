// Win32 backend of the registry below HKEY_LOCAL_MACHINE.
#include <windows.h>

#include "platform/w_registry.h"
#include "platform/w_string.h"

namespace {

HKEY ToKey(W_Handle h) { return reinterpret_cast<HKEY>(h); }
W_Handle FromKey(HKEY k) { return reinterpret_cast<W_Handle>(k); }

// An empty path would name HKEY_LOCAL_MACHINE itself; nothing in the system opens, let alone
// deletes, the root.
bool UsablePath(const char* path) { return path && *path; }

}  // namespace

// Opens the key if it is there; otherwise creates it together with missing keys on the way. The
// caller closes the handle with W_RegCloseKey.
W_Handle W_RegCreateKey(const char* path) {
  HKEY key = nullptr;
  if (!UsablePath(path) || RegCreateKeyA(HKEY_LOCAL_MACHINE, path, &key) != ERROR_SUCCESS) return 0;
  return FromKey(key);
}

W_Handle W_RegOpenKey(const char* path) {
  HKEY key = nullptr;
  if (!UsablePath(path) || RegOpenKeyA(HKEY_LOCAL_MACHINE, path, &key) != ERROR_SUCCESS) return 0;
  return FromKey(key);
}

int32_t W_RegCloseKey(W_Handle key) { return static_cast<int32_t>(RegCloseKey(ToKey(key))); }

// Takes the key with its values, but Windows refuses one that still has subkeys; W_RegDeleteTree
// handles those.
W_Result W_RegDeleteKey(const char* path) {
  if (!UsablePath(path)) return W_ERR_GENERAL;
  return RegDeleteKeyA(HKEY_LOCAL_MACHINE, path) == ERROR_SUCCESS ? W_OK : W_ERR_GENERAL;
}

// Works depth first, since a key with subkeys cannot be deleted. For A holding B, the call opens
// A, finds B at index 0, calls itself for A\B, which deletes B, and then finds A's list empty.
// Each level keeps its key open and two name buffers on the stack until it returns.
W_Result W_RegDeleteTree(const char* path) {
  HKEY key = nullptr;
  if (!UsablePath(path) ||
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return W_ERR_GENERAL;
  W_Result result = W_OK;
  char name[W_MAX_PATH];
  // Subkeys first, always the one at index 0, since each deletion renumbers the rest.
  for (;;) {
    const LONG rc = RegEnumKeyA(key, 0, name, sizeof name);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) {
      result = W_ERR_GENERAL;
      break;
    }
    char child[W_MAX_PATH];
    // A child path that does not fit is beyond what this operation supports.
    if (W_Format(child, sizeof child, "%s\\%s", path, name) < 0) {
      result = W_ERR_GENERAL;
      break;
    }
    result = W_RegDeleteTree(child);
    // A child that could not be deleted would come up at index 0 again, and the loop would not
    // end.
    if (result != W_OK) break;
  }
  if (result == W_OK) {
    for (;;) {
      // Set anew on each pass, because RegEnumValueA replaces it with the length of the name it
      // found.
      DWORD length = sizeof name;
      // Any error ends the loop, not just the end of the list; values still there go with the key
      // below.
      if (RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      if (RegDeleteValueA(key, name) != ERROR_SUCCESS) {
        result = W_ERR_GENERAL;
        break;
      }
    }
  }
  RegCloseKey(key);
  // Tried after a failure above too; a key that still has subkeys is refused.
  if (RegDeleteKeyA(HKEY_LOCAL_MACHINE, path) != ERROR_SUCCESS) return W_ERR_GENERAL;
  return result;
}

W_Result W_RegSetString(W_Handle key, const char* name, const char* text) {
  if (!name) return W_ERR_PARAM;
  const char* data = text ? text : "";
  // The stored size includes the terminator: "ab" takes 3 bytes.
  const DWORD size = static_cast<DWORD>(W_StrLen(data)) + 1;
  return RegSetValueExA(ToKey(key), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), size) ==
                 ERROR_SUCCESS
             ? W_OK
             : W_ERR_GENERAL;
}

W_Result W_RegSetDword(W_Handle key, const char* name, uint32_t value) {
  if (!name) return W_ERR_PARAM;
  const DWORD data = value;
  return RegSetValueExA(ToKey(key), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                        sizeof data) == ERROR_SUCCESS
             ? W_OK
             : W_ERR_GENERAL;
}

// The value's type is not checked, and a value larger than bufferSize fails instead of being cut.
// W_RegGetValueSize tells the room needed.
W_Result W_RegGetValue(W_Handle key, const char* name, void* buffer, uint32_t bufferSize) {
  if (!buffer) return W_ERR_GENERAL;
  DWORD size = bufferSize;
  return RegQueryValueExA(ToKey(key), name, nullptr, nullptr, static_cast<BYTE*>(buffer), &size) ==
                 ERROR_SUCCESS
             ? W_OK
             : W_ERR_GENERAL;
}

W_Result W_RegGetValueSize(W_Handle key, const char* name, uint32_t* size) {
  DWORD bytes = 0;
  if (!size ||
      RegQueryValueExA(ToKey(key), name, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
    return W_ERR_GENERAL;
  *size = bytes;
  return W_OK;
}

W_Result W_RegDeleteValue(W_Handle key, const char* name) {
  return RegDeleteValueA(ToKey(key), name) == ERROR_SUCCESS ? W_OK : W_ERR_GENERAL;
}

// Windows stores each change itself, at once.
void W_RegBeginTransaction() {}

W_Result W_RegEndTransaction() { return W_OK; }
