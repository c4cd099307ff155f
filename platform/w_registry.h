// Platform layer: the registry below HKEY_LOCAL_MACHINE, the only root the system uses.
// Key paths ("SOFTWARE\\Maker\\Product") and value names are narrow strings. Key handles are 0
// on failure.
#pragma once

#include "platform/w_base.h"

// Opens the key, creating it and any missing parents. 0 for a null, empty or invalid path.
W_Handle W_RegCreateKey(const char* path);
// Opens an existing key only.
W_Handle W_RegOpenKey(const char* path);
// The system's result: 0 on success.
int32_t W_RegCloseKey(W_Handle key);
// W_OK or W_ERR_GENERAL; fails for a key that still has subkeys.
W_Result W_RegDeleteKey(const char* path);
// Deletes the key with everything below it. W_OK or W_ERR_GENERAL (also for a missing key).
W_Result W_RegDeleteTree(const char* path);

// REG_SZ of the text and its terminator; a null text writes "". A null value name gives
// W_ERR_PARAM; a failed write W_ERR_GENERAL.
W_Result W_RegSetString(W_Handle key, const char* name, const char* text);
// REG_DWORD, 4 bytes.
W_Result W_RegSetDword(W_Handle key, const char* name, uint32_t value);
// Copies the value's data (of any type) into the buffer. W_ERR_GENERAL if the value is missing
// or larger than the buffer. A null name reads the key's default value.
W_Result W_RegGetValue(W_Handle key, const char* name, void* buffer, uint32_t bufferSize);
// The size in bytes of the value's data (a REG_SZ counts its terminator); written only on W_OK.
W_Result W_RegGetValueSize(W_Handle key, const char* name, uint32_t* size);
W_Result W_RegDeleteValue(W_Handle key, const char* name);

// Makes the registry changes of the calling thread between the two calls one change: stored
// together at the end, as a whole or not at all (a crash in between leaves the registry as it
// was), and unseen by other processes until then, which wait for it. Pairs nest; only the
// outermost end stores. The end gives W_OK, or W_ERR_GENERAL when the changes could not be
// stored. Where the system registry is the store (Windows), each change is stored at once as
// ever, and the pair does nothing.
void W_RegBeginTransaction();
W_Result W_RegEndTransaction();

// Holds a registry transaction for as long as it lives.
class W_RegTransaction {
 public:
  W_RegTransaction() { W_RegBeginTransaction(); }
  ~W_RegTransaction() { W_RegEndTransaction(); }
  W_RegTransaction(const W_RegTransaction&) = delete;
  W_RegTransaction& operator=(const W_RegTransaction&) = delete;
};
