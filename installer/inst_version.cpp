// The version record of an installed edition: one process-wide context that reads the record
// once, takes a new one, and writes it when it is closed.
#include "installer/inst_version.h"

#include "platform/w_registry.h"
#include "platform/w_string.h"

namespace {

// Keeps one version record in memory between the registry and its callers. INST_VersionOpen fixes
// the key path, the first INST_VersionGet reads the values unless a record was set before,
// INST_VersionSet replaces the copy in memory, and INST_VersionClose writes it back only if it was
// set. Get and set return 0 unless the context is open. They share g_Version without a lock, and
// it owns the name strings.
constexpr const char* kVersionSubkey = "Version Info";

struct VersionContext {
  char keyPath[W_MAX_PATH];
  INST_VersionInfo record;
  bool open;
  bool loaded;
  bool changed;
};

VersionContext g_Version{};

void FreeNames(INST_VersionInfo* record) {
  W_Free(const_cast<char*>(record->mainName));
  W_Free(const_cast<char*>(record->patchName));
  record->mainName = nullptr;
  record->patchName = nullptr;
}

char* CopyName(const char* name) {
  if (!name) return nullptr;
  const size_t bytes = static_cast<size_t>(W_StrLen(name)) + 1;
  auto* copy = static_cast<char*>(W_Alloc(bytes));
  if (copy) W_Copy(copy, name, bytes);
  return copy;
}

// A string value with a terminator of its own after the data, whatever the stored data ends in;
// null when the value is missing.
char* ReadName(W_Handle key, const char* name) {
  uint32_t size = 0;
  if (W_RegGetValueSize(key, name, &size) != W_OK) return nullptr;
  auto* text = static_cast<char*>(W_Alloc(static_cast<size_t>(size) + 1));
  if (!text) return nullptr;
  // A value whose data cannot be read becomes an empty string, not null.
  if (W_RegGetValue(key, name, text, size) != W_OK) size = 0;
  text[size] = 0;
  return text;
}

// A missing value (or one that is not four bytes) leaves the field as it was: zero.
void ReadDword(W_Handle key, const char* name, uint32_t* field) {
  uint32_t size = 0;
  if (W_RegGetValueSize(key, name, &size) != W_OK || size != sizeof *field) return;
  // The bytes are joined lowest first whatever the host's order: 34 12 00 00 gives 0x1234.
  uint8_t bytes[4];
  if (W_RegGetValue(key, name, bytes, sizeof bytes) != W_OK) return;
  *field = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Fails only when the key cannot be opened; absent values do not count. The number fields must be
// zero beforehand, which the reset in INST_VersionOpen provides.
bool ReadRecord(INST_VersionInfo* record) {
  const W_Handle key = W_RegOpenKey(g_Version.keyPath);
  if (!key) return false;
  record->mainName = ReadName(key, "Main version name");
  ReadDword(key, "Main version", &record->mainVersion);
  ReadDword(key, "Main version time", &record->mainTime);
  record->patchName = ReadName(key, "Patch version name");
  ReadDword(key, "Patch version", &record->patchVersion);
  ReadDword(key, "Patch version time", &record->patchTime);
  ReadDword(key, "Marketing line", &record->marketingLine);
  ReadDword(key, "Distribution", &record->distribution);
  ReadDword(key, "Language", &record->language);
  W_RegCloseKey(key);
  return true;
}

void WriteRecord(const INST_VersionInfo& record) {
  const W_Handle key = W_RegCreateKey(g_Version.keyPath);
  if (!key) return;
  if (record.mainName) W_RegSetString(key, "Main version name", record.mainName);
  W_RegSetDword(key, "Main version", record.mainVersion);
  W_RegSetDword(key, "Main version time", record.mainTime);
  if (record.patchName) W_RegSetString(key, "Patch version name", record.patchName);
  W_RegSetDword(key, "Patch version", record.patchVersion);
  W_RegSetDword(key, "Patch version time", record.patchTime);
  W_RegSetDword(key, "Marketing line", record.marketingLine);
  W_RegSetDword(key, "Distribution", record.distribution);
  W_RegSetDword(key, "Language", record.language);
  W_RegCloseKey(key);
}

}  // namespace

const char* INST_EditionKey(int32_t edition) {
  switch (edition) {
    case 0: return "SOFTWARE\\Halvorin\\Korvanta";
    case 1: return "SOFTWARE\\Halvorin\\Korvanta RX MP Demo";
    case 2: return "SOFTWARE\\Halvorin\\Korvanta preview";
    case 4: return "SOFTWARE\\Halvorin\\Korvanta RX SP Demo";
    default: return "SOFTWARE\\Halvorin\\Korvanta - unknown version";
  }
}

// A context still open is dropped without being written, so INST_VersionClose must come first to
// keep a change. A null or empty key leaves the current context as it is.
void INST_VersionOpen(const char* productKey) {
  if (!productKey || !*productKey) return;
  FreeNames(&g_Version.record);
  g_Version = VersionContext{};
  // A key path too long for the context leaves it closed rather than naming another key.
  char* path = g_Version.keyPath;
  const int length = W_StrCopyN(path, W_MAX_PATH, productKey);
  const char* separator = length > 0 && path[length - 1] == '\\' ? "" : "\\";
  if (length < 0 || W_Format(path + length, W_MAX_PATH - length, "%s%s", separator, kVersionSubkey) < 0) {
    path[0] = 0;
    return;
  }
  g_Version.open = true;
}

// The names in *out still belong to the context and must not be used after the next set, open or
// close.
int INST_VersionGet(INST_VersionInfo* out) {
  if (!g_Version.open || !out) return 0;
  if (!g_Version.loaded) {
    if (!ReadRecord(&g_Version.record)) return 0;
    g_Version.loaded = true;
  }
  *out = g_Version.record;
  return 1;
}

int INST_VersionSet(const INST_VersionInfo* in) {
  if (!g_Version.open || !in) return 0;
  INST_VersionInfo record = *in;
  // Both names are copied before the old ones are freed, because the input may be a record from
  // INST_VersionGet that points at those very strings.
  record.mainName = CopyName(in->mainName);
  record.patchName = CopyName(in->patchName);
  FreeNames(&g_Version.record);
  g_Version.record = record;
  // Marks the record as current, so a later get returns it instead of reading the registry over
  // it.
  g_Version.loaded = true;
  g_Version.changed = true;
  return 1;
}

void INST_VersionClose() {
  if (!g_Version.open) return;
  if (g_Version.changed) WriteRecord(g_Version.record);
  FreeNames(&g_Version.record);
  g_Version = VersionContext{};
}

// The low 8 bits hold a + 98, bits 8 to 11 hold b and bits 12 to 16 hold c: 2, 3, 4 gives 0x64 +
// 0x300 + 0x4000 = 0x4364. Larger values wrap within their own field, so b = 16 reads as 0. The
// unsigned casts keep negative input well defined.
uint32_t INST_PackVersionTime(int32_t a, int32_t b, int32_t c) {
  const auto ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b), uc = static_cast<uint32_t>(c);
  return ((uc * 4096u) & 0x1FFFFu) | ((ub * 256u) & 0xFFFu) | ((ua + 98u) & 0xFFu);
}
