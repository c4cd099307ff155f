// Temporary files: the list that deletes them, and copying a file out of BigFile onto disk.
#include "installer/inst_temp.h"

#include "bigfile/bf_crc.h"
#include "bigfile/bigfile.h"
#include "platform/w_file.h"
#include "platform/w_tree.h"
#include "platform/w_string.h"
#include "platform/w_system.h"

namespace {

constexpr uint32_t kCopyPiece = 0x10000;

W_List* g_tempFiles = nullptr;

// The file name part of a source comes from the medium's data: it must name a file inside the
// temporary directory, not a drive, a parent, the directory itself or a path of its own.
bool IsPlainFileName(const char* name) {
  bool onlyDots = true;
  for (const char* p = name; *p; ++p) {
    if (*p == '/' || *p == ':') return false;
    if (*p != '.' && *p != ' ') onlyDots = false;
  }
  return !onlyDots;
}

}  // namespace

bool INST_CreateTempFileList() {
  if (!g_tempFiles) g_tempFiles = W_ListCreate(INST_DeleteTempFile, 0);
  return g_tempFiles != nullptr;
}

void INST_FreeTempFileList() {
  if (!g_tempFiles) return;
  W_ListDestroy(g_tempFiles, 1, 0);
  g_tempFiles = nullptr;
}

W_List* INST_TempFileList() { return g_tempFiles; }

int INST_AddTempFile(const char* path) {
  if (!g_tempFiles || !path) return 0;
  uint32_t count = 0;
  if (W_ListCount(g_tempFiles, &count) != W_OK) return 0;
  const size_t bytes = static_cast<size_t>(W_StrLen(path)) + 1;
  auto* copy = static_cast<char*>(W_AllocNamed(bytes, "DeleteFile", W_TAG_INST));
  if (!copy) return 0;
  W_Copy(copy, path, bytes);
  if (W_ListInsert(g_tempFiles, count + 1, reinterpret_cast<uintptr_t>(copy), W_LIST_TAIL) != W_OK) {
    W_Free(copy);
    return 0;
  }
  W_VersionInfo version{};
  if (W_GetVersion(&version) == W_OK && version.platformId >= W_PLATFORM_NT) W_DeleteAtRestart(path);
  return 1;
}

int INST_DeleteTempFile(uintptr_t, uintptr_t path) {
  auto* name = reinterpret_cast<char*>(path);
  if (name) W_FileDelete(name);
  W_Free(name);
  return 1;
}

namespace {

// Copies the source's bytes into the open file `to` and closes both; false when the copy is not
// whole (then the caller removes `to`).
bool iCopyInto(BF_Handle from, W_Handle to) {
  uint64_t remaining = BF_GetSize(from);
  auto* buffer = static_cast<uint8_t*>(W_AllocNamed(kCopyPiece, "Copy tmp", W_TAG_INST));
  bool ok = buffer != nullptr && remaining != W_INVALID_SIZE;
  uint32_t expected = 0;
  const bool checked = BF_GetChecksum(from, &expected) != 0;
  uint32_t crc = 0;
  while (ok && remaining > 0) {
    const uint32_t chunk = remaining < kCopyPiece ? static_cast<uint32_t>(remaining) : kCopyPiece;
    ok = BF_Read(from, buffer, chunk) == chunk && W_FileWrite(to, buffer, chunk) == W_OK;
    if (checked && ok) crc = BF_Crc32(crc, buffer, chunk);
    remaining -= chunk;
  }
  ok = ok && (!checked || crc == expected);
  W_Free(buffer);
  W_FileClose(to);
  BF_Close(from);
  return ok;
}

}  // namespace

// A cut copy must not stay where a later step would take it for the whole file.
int INST_CopyFile(const char* target, const char* source) {
  const BF_Handle from = BF_Open(source, 0);
  if (!from) return 0;
  const W_Handle to = W_FileCreate(target);
  if (!to) {
    BF_Close(from);
    return 0;
  }
  if (iCopyInto(from, to)) return 1;
  W_FileDelete(target);
  return 0;
}

int INST_CopyFileBelow(W_Handle tree, const char* relative, const char* source) {
  const BF_Handle from = BF_Open(source, 0);
  if (!from) return 0;
  const W_Handle to = W_TreeCreateFile(tree, relative, 0);
  if (!to) {
    BF_Close(from);
    return 0;
  }
  if (iCopyInto(from, to)) return 1;
  W_TreeRemove(tree, relative, W_TREE_REMOVE_FILE);
  return 0;
}

int INST_CopyToTemp(const char* source, char* out, size_t capacity) {
  if (!source || !out || capacity == 0) return 0;
  const char* slash = source;
  for (const char* p = source; *p; ++p)
    if (*p == '\\') slash = p + 1;
  if (!IsPlainFileName(slash)) return 0;
  char path[W_MAX_PATH];
  const int dirLength = W_GetTempPath(path, sizeof path);
  if (dirLength <= 0) return 0;
  if (path[dirLength - 1] != '\\' && W_StrCopyN(path + dirLength, sizeof path - dirLength, "\\") < 0) return 0;
  const int length = W_StrLen(path);
  if (W_StrCopyN(path + length, sizeof path - length, slash) < 0) return 0;
  if (!INST_CopyFile(path, source)) return 0;
  return W_StrCopyN(out, capacity, path) < 0 ? 0 : 1;
}
