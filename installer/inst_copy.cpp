// The copy's main-thread side: file lists, disk names, and starting one worker per disk.
#include "installer/inst_copy.h"

#include <cstring>

#include "bigfile/bigfile.h"
#include "installer/inst_record.h"
#include "platform/w_file.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"
#include "textdb/ml_text.h"

std::atomic<int32_t> INST_CopyCancel{0};

namespace {

constexpr unsigned kTextDiskCount = 309;
constexpr unsigned kTextUninstaller = 407;

W_Handle g_copyThread = 0;

int iFreeFileItem(uintptr_t, uintptr_t data) {
  auto* item = reinterpret_cast<INST_FileItem*>(data);
  if (!item) return 1;
  W_Free(item->srcName);
  W_Free(item->destName);
  W_Free(item);
  return 1;
}

char* iCopyName(const char* text, const char* label) {
  const size_t bytes = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(W_AllocNamed(bytes, label, W_TAG_INST));
  if (copy) W_Copy(copy, text, bytes);
  return copy;
}

// Names the installation directory must not receive from a medium: those that leave it, and
// the record that says what the installation made.
bool iRefused(const char* destName) {
  if (!INST_IsSafeName(destName)) return true;
  char upper[W_MAX_PATH], record[W_MAX_PATH];
  W_StrCopyN(upper, sizeof upper, destName);
  W_StrCopyN(record, sizeof record, INST_RECORD_NAME);
  W_StrUpper(upper);
  W_StrUpper(record);
  return W_StrCompare(upper, record) == W_CMP_EQUAL;
}

void iFreeList(INST_FileList*& list) {
  if (list) W_ListDestroy(list, 1, 0);
  list = nullptr;
}

// Disk 1 also installs the running program as the uninstaller and the data archive beside it,
// each when its source can be had.
bool iAddDiskOneFiles(INST_FileList* list, const INST_DiskSet* disks, char* refusedName) {
  const char* uninstaller = ML_GetString(kTextUninstaller);
  if (!uninstaller || iRefused(uninstaller)) {
    W_StrCopyN(refusedName, W_MAX_PATH, uninstaller ? uninstaller : "");
    return false;
  }
  const struct {
    const char* source;
    const char* dest;
  } extra[] = {{disks->programPath, uninstaller}, {disks->dataArchivePath, "setup.cbf"}};
  for (const auto& file : extra) {
    const uint64_t size = file.source ? BF_GetFileSize(file.source) : W_INVALID_SIZE;
    if (size != W_INVALID_SIZE) INST_AddFileItem(list, file.source, file.dest, static_cast<uint32_t>(size));
  }
  return true;
}

}  // namespace

INST_FileList* INST_CreateFileList() { return W_ListCreate(iFreeFileItem, 0); }

W_Result INST_AddFileItem(INST_FileList* list, const char* srcName, const char* destName, uint32_t size,
                          int32_t archived) {
  if (!list || !srcName || !destName) return W_ERR_PARAM;
  auto* item = static_cast<INST_FileItem*>(W_AllocNamed(sizeof(INST_FileItem), "FileItem", W_TAG_INST));
  if (!item) return W_ERR_MEMORY;
  item->srcName = iCopyName(srcName, "Src FileName");
  item->destName = iCopyName(destName, "Dest FileName");
  item->size = size;
  item->archived = archived;
  uint32_t count = 0;
  W_Result result = item->srcName && item->destName ? W_ListCount(list, &count) : W_ERR_MEMORY;
  if (result == W_OK) result = W_ListInsert(list, count, reinterpret_cast<uintptr_t>(item), W_LIST_TAIL);
  if (result != W_OK) iFreeFileItem(0, reinterpret_cast<uintptr_t>(item));
  return result;
}

int INST_DiskCount() {
  int32_t count = 0;
  return ML_GetNumber(kTextDiskCount, &count) ? count : 1;
}

int INST_DiskNames(INST_DiskSet* disks, int disk, char* dirName, size_t dirCapacity) {
  char* behind = disks->startDir + disks->startDirLength;
  const size_t room = disks->startDirCapacity - static_cast<size_t>(disks->startDirLength);
  char archive[W_MAX_PATH];
  if (W_Format(archive, sizeof archive, "%s%02d.%s", "disk", disk, "cbf") < 0 ||
      W_Format(dirName, dirCapacity, "%s%02d", "disk", disk) < 0 || W_StrCopyN(behind, room, archive) < 0) {
    *behind = 0;
    return 0;
  }
  return 1;
}

int INST_BuildDiskFileList(const char* dirName, INST_FileList** list, uint32_t* total, char* refusedName) {
  char scratch[W_MAX_PATH];
  if (!refusedName) refusedName = scratch;
  refusedName[0] = 0;
  *list = INST_CreateFileList();
  if (total) *total = 0;
  char pattern[W_MAX_PATH];
  const int length = W_StrLen(dirName);
  const bool slash = length > 0 && dirName[length - 1] == '\\';
  if (!*list || W_Format(pattern, sizeof pattern, "%s%s*.*", dirName, slash ? "" : "\\") < 0) return 1;
  const size_t pos = static_cast<size_t>(length) + (slash ? 0 : 1);

  // A disk's files come from its archive unless a loose tree of the same name stands where
  // BigFile looks first; without one, each name is opened without the disk look-ups that miss.
  const int archived = !BF_DirOnDisk(dirName);
  uint32_t sum = 0;
  BF_FindData find{};
  for (const char* found = BF_FindFirst(pattern, 1, &find); found; found = BF_FindNext(&find)) {
    char name[W_MAX_PATH];
    W_StrCopyN(name, sizeof name, found);
    const uint64_t size = archived ? BF_GetArchivedFileSize(name) : BF_GetFileSize(name);
    char* dest = std::strlen(name) > pos ? name + pos : name + std::strlen(name);
    W_StrLower(dest);
    if (iRefused(dest)) {
      W_StrCopyN(refusedName, W_MAX_PATH, dest);
      BF_FindClose(&find);
      iFreeList(*list);
      if (total) *total = 0;
      return 0;
    }
    INST_AddFileItem(*list, name, dest, static_cast<uint32_t>(size), archived);
    sum += static_cast<uint32_t>(size);
  }
  if (total) *total = sum;
  return 1;
}

int INST_StartDiskCopy(INST_DiskSet* disks, int disk, INST_CopyProgress* progress, W_Handle startedEvent,
                       W_Handle progressMutex) {
  char dirName[32];
  if (disks->mountedCount < disk) {
    if (INST_DiskNames(disks, disks->mountedCount, dirName, sizeof dirName)) BF_UnloadArchive(disks->startDir);
    ++disks->mountedCount;
  }
  if (!INST_DiskNames(disks, disk, dirName, sizeof dirName)) return 0;
  if (BF_LoadArchive(disks->startDir, BF_MOUNT_NORMAL) != 0) return 0;

  INST_FileList* list = nullptr;
  char refused[W_MAX_PATH] = "";
  const bool accepted = INST_BuildDiskFileList(dirName, &list, nullptr, refused) &&
                        (disk != 1 || !list || iAddDiskOneFiles(list, disks, refused));
  if (!accepted) iFreeList(list);

  INST_CopyParams params{startedEvent,
                         progressMutex,
                         disks->installDir,
                         list,
                         progress->currentName,
                         &progress->state,
                         &progress->fileSize,
                         &progress->fileDone,
                         &progress->totalSize,
                         &progress->totalDone,
                         &progress->failure,
                         disk,
                         accepted ? nullptr : refused};
  INST_JoinCopyThread();
  W_EventSet(startedEvent, 0);
  g_copyThread = W_ThreadCreate(INST_CopyThread, &params);
  if (!g_copyThread) {
    iFreeList(list);
    W_MutexLock(progressMutex, W_INFINITE);
    progress->state = INST_COPY_ERROR;
    progress->failure = INST_COPY_FAIL_MEMORY;
    W_MutexUnlock(progressMutex);
    return 1;
  }
  W_EventWait(startedEvent, W_INFINITE);
  return 1;
}

W_Handle INST_CopyThreadHandle() { return g_copyThread; }

void INST_JoinCopyThread() {
  if (!g_copyThread) return;
  W_ThreadWait(g_copyThread, W_INFINITE);
  W_ThreadClose(g_copyThread);
  g_copyThread = 0;
}

void INST_ReadProgress(W_Handle progressMutex, const INST_CopyProgress* live, INST_CopyProgress* out) {
  W_MutexLock(progressMutex, W_INFINITE);
  *out = *live;
  W_MutexUnlock(progressMutex);
}
