// Installer engine: the version record that each installed edition of the product keeps in the
// registry ("Version Info" below its product key), read at start-up and written after an
// installation through one process-wide open / get / set / close context.
#pragma once

#include "platform/w_base.h"

// The record, field for field as it is stored (registry value names beside each field).
struct INST_VersionInfo {
  const char* mainName;     // "Main version name" (REG_SZ), or null
  uint32_t mainVersion;     // "Main version"
  uint32_t mainTime;        // "Main version time"
  const char* patchName;    // "Patch version name" (REG_SZ), or null
  uint32_t patchVersion;    // "Patch version"
  uint32_t patchTime;       // "Patch version time"
  uint32_t marketingLine;   // "Marketing line"
  uint32_t distribution;    // "Distribution"
  uint32_t language;        // "Language"
};

// The product key below HKEY_LOCAL_MACHINE of an edition number (the main version line); an
// unknown number gives the key of the unknown version. A constant string.
const char* INST_EditionKey(int32_t edition);

// Opens the context on "<product key>\Version Info" with a zeroed record that is neither loaded
// nor changed. An empty or null path does nothing; an open context is replaced unwritten.
void INST_VersionOpen(const char* productKey);
// Copies the record to *out, reading it from the registry on the first call of a context. The
// strings of the copy belong to the context and stay valid until INST_VersionClose. 0 when no
// context is open or the key does not exist.
int INST_VersionGet(INST_VersionInfo* out);
// Takes every field (strings copied) and marks the record to be written on close. 0 when no
// context is open.
int INST_VersionSet(const INST_VersionInfo* in);
// Writes the record when it was set (write errors are not reported) and closes the context.
void INST_VersionClose();

// Packs a date of three numbers: c in bits 12-16, b in bits 8-11, a + 98 in bits 0-7, each cut
// to its width.
uint32_t INST_PackVersionTime(int32_t a, int32_t b, int32_t c);
