// The copy's main-thread side: file lists, disk names, and starting one worker per disk.
#include "installer/inst_copy.h"

#include <cstring>
#include <string>

#include "bigfile/bf_format.h"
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

bool iRefuse(INST_Refusal* refusal, int32_t failure, const char* name) {
  refusal->failure = failure;
  W_StrCopyN(refusal->name, sizeof refusal->name, name);  // a name too long is shown cut
  return false;
}

// A name of the disk's archives below its directory (upper case, `pos` the length of the
// directory with its backslash) that can be installed as it stands. The search behind the file
// list passes over names it cannot return (too long, an empty or dotted last part), and the
// target of each must be a safe name: whatever fails here would be lost or refused later.
struct iNameCheck {
  size_t pos;
  INST_Refusal* refusal;
};

int iCheckArchivedName(const char* name, void* context) {
  const auto* check = static_cast<const iNameCheck*>(context);
  char lower[W_MAX_PATH];
  const size_t length = std::strlen(name);
  // Nothing below the folder: the name concerned is the whole one.
  W_StrCopyN(lower, sizeof lower, length > check->pos ? name + check->pos : name);
  W_StrLower(lower);
  if (length > BF_FIND_NAME_MAX) return iRefuse(check->refusal, INST_COPY_FAIL_LONG_NAME, lower);
  if (length <= check->pos || iRefused(lower)) return iRefuse(check->refusal, INST_COPY_FAIL_NAME, lower);
  return 1;
}

// The size an item carries, when the file list can carry it.
bool iListSize(uint64_t size, const char* destName, INST_Refusal* refusal) {
  return BF_FitsInstallSize(size) || iRefuse(refusal, INST_COPY_FAIL_TOO_LARGE, destName);
}

void iFreeList(INST_FileList*& list) {
  if (list) W_ListDestroy(list, 1, 0);
  list = nullptr;
}

// Disk 1 also installs the running program as the uninstaller and the data archive beside it,
// each when its source can be had.
bool iAddDiskOneFiles(INST_FileList* list, const INST_DiskSet* disks, INST_Refusal* refusal) {
  const char* uninstaller = ML_GetString(kTextUninstaller);
  if (!uninstaller || iRefused(uninstaller)) return iRefuse(refusal, INST_COPY_FAIL_NAME, uninstaller ? uninstaller : "");
  const struct {
    const char* source;
    const char* dest;
  } extra[] = {{disks->programPath, uninstaller}, {disks->dataArchivePath, "setup.cbf"}};
  for (const auto& file : extra) {
    const uint64_t size = file.source ? BF_GetFileSize(file.source) : W_INVALID_SIZE;
    if (size == W_INVALID_SIZE) continue;
    if (!iListSize(size, file.dest, refusal)) return false;
    INST_AddFileItem(list, file.source, file.dest, static_cast<uint32_t>(size));
  }
  return true;
}

bool iListIsEmpty(INST_FileList* list) {
  uint32_t count = 0;
  return W_ListCount(list, &count) == W_OK && count == 0;
}

// Mounts disk N's archive (its path in disks->startDir). 1 when mounted; 0 when the archive is
// absent, so the disk is missing; -1 when it is there but does not mount, and *refusal says why.
int iMountDisk(const INST_DiskSet* disks, INST_Refusal* refusal) {
  const int result = BF_LoadArchive(disks->startDir, BF_MOUNT_NORMAL);
  if (result == 0) return 1;
  // A file that does not open may still stand there (unreadable, or a folder): not missing.
  if (result == -1 && W_GetFileAttributes(disks->startDir) == W_INVALID_ATTRIBUTES) return 0;
  iRefuse(refusal, result == BF_ERR_MEMORY ? INST_COPY_FAIL_MEMORY : INST_COPY_FAIL_DISK,
          disks->startDir + disks->startDirLength);
  return -1;
}

// The disk's file list, or null with *refusal saying why the disk cannot be installed.
INST_FileList* iDiskFileList(const INST_DiskSet* disks, int disk, const char* dirName, INST_Refusal* refusal) {
  INST_FileList* list = nullptr;
  if (!INST_BuildDiskFileList(dirName, &list, nullptr, refusal)) return nullptr;
  // Without memory for the list there is nothing to copy with.
  if (!list) {
    iRefuse(refusal, INST_COPY_FAIL_MEMORY, "");
    return nullptr;
  }
  // A disk packed without its folder, or for another disk, would install nothing and end well.
  const bool accepted = iListIsEmpty(list)
                            ? iRefuse(refusal, INST_COPY_FAIL_EMPTY, disks->startDir + disks->startDirLength)
                            : disk != 1 || iAddDiskOneFiles(list, disks, refusal);
  if (!accepted) iFreeList(list);
  return list;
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

int INST_BuildDiskFileList(const char* dirName, INST_FileList** list, uint64_t* total, INST_Refusal* refusal) {
  INST_Refusal scratch;
  if (!refusal) refusal = &scratch;
  *refusal = INST_Refusal{};
  *list = INST_CreateFileList();
  if (total) *total = 0;
  char pattern[W_MAX_PATH];
  const int length = W_StrLen(dirName);
  const bool slash = length > 0 && dirName[length - 1] == '\\';
  if (!*list || W_Format(pattern, sizeof pattern, "%s%s*.*", dirName, slash ? "" : "\\") < 0) return 1;
  const size_t pos = static_cast<size_t>(length) + (slash ? 0 : 1);

  // Every name of the archives below the directory must come through the search whole.
  iNameCheck check{pos, refusal};
  BF_ForEachArchivedName(std::string(pattern, pos).c_str(), iCheckArchivedName, &check);
  bool accepted = refusal->failure == INST_COPY_FAIL_NONE;

  // A disk's files come from its archive unless a loose tree of the same name stands where
  // BigFile looks first; without one, each name is opened without the disk look-ups that miss.
  const int archived = !BF_DirOnDisk(dirName);
  uint64_t sum = 0;
  BF_FindData find{};
  for (const char* found = accepted ? BF_FindFirst(pattern, 1, &find) : nullptr; found; found = BF_FindNext(&find)) {
    char name[W_MAX_PATH];
    W_StrCopyN(name, sizeof name, found);
    const uint64_t size = archived ? BF_GetArchivedFileSize(name) : BF_GetFileSize(name);
    char* dest = std::strlen(name) > pos ? name + pos : name + std::strlen(name);
    W_StrLower(dest);
    accepted = iRefused(dest) ? iRefuse(refusal, INST_COPY_FAIL_NAME, dest) : iListSize(size, dest, refusal);
    if (!accepted) {
      BF_FindClose(&find);
      break;
    }
    INST_AddFileItem(*list, name, dest, static_cast<uint32_t>(size), archived);
    sum += size;
  }
  if (!accepted) {
    iFreeList(*list);
    return 0;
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
  INST_Refusal refusal;
  const int mounted = iMountDisk(disks, &refusal);
  if (mounted == 0) return 0;
  INST_FileList* list = mounted == 1 ? iDiskFileList(disks, disk, dirName, &refusal) : nullptr;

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
                         list ? nullptr : &refusal,
                         disks->plan};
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
