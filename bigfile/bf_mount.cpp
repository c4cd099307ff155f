// BigFile's start and end, and the mounting, ordering and unmounting of archives. The mount
// list and the merged directory always change together: every change of the list but a mount
// at its end in mode 3 (or into an empty list) re-reads the directory from the archives in list
// order, so that of two archives holding a name the earlier one wins. A change that cannot be
// made whole is not made at all: the list and the directory stay as they were.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "bigfile/bf_internal.h"
#include "bigfile/lzw/lzw.h"
#include "platform/w_file.h"
#include "platform/w_string.h"
#include "platform/w_system.h"

BF_State g_BF;

// ---- Paths and small helpers -----------------------------------------------------------------

void BF_iUpper(char* s) {
  for (; s && *s; ++s) *s = BF_iUpperChar(*s);
}

uint32_t BF_iReadFull(W_Handle file, void* buffer, uint32_t bytes) {
  uint32_t done = 0;
  while (done < bytes) {
    uint32_t got = 0;
    if (W_FileRead(file, static_cast<uint8_t*>(buffer) + done, bytes - done, &got) != W_OK || got == 0) break;
    done += got;
  }
  return done;
}

uint32_t BF_iReadFullAt(W_Handle file, uint64_t offset, void* buffer, uint32_t bytes) {
  uint32_t done = 0;
  while (done < bytes) {
    uint32_t got = 0;
    if (W_FileReadAt(file, offset + done, static_cast<uint8_t*>(buffer) + done, bytes - done, &got) != W_OK ||
        got == 0)
      break;
    done += got;
  }
  return done;
}

int BF_iPrompt(const char* text) {
  if (!g_BF.messages) return BF_CANCEL;
  const int answer = W_MessageBox(text ? text : "", "File not found!", W_MB_RETRYCANCEL | W_MB_TASKMODAL);
  return answer == W_IDRETRY ? BF_RETRY : BF_CANCEL;
}

W_Handle BF_iOpenPathW(const W_WChar* path, uint32_t access, uint32_t flags) {
  if (g_BF.wideApi) return W_FileOpenW(path, access, flags);
  char narrow[W_MAX_PATH];
  if (W_WideToOem(narrow, sizeof narrow, path) < 0) return 0;
  return W_FileOpen(narrow, access, flags);
}

int BF_iFullPathW(W_WChar* dst, size_t capacity, const W_WChar* path) {
  if (g_BF.wideApi) return W_GetFullPathW(dst, capacity, path);
  char narrow[W_MAX_PATH];
  char full[W_MAX_PATH];
  if (W_WideToOem(narrow, sizeof narrow, path) < 0 || !W_GetFullPath(full, sizeof full, narrow)) return 0;
  const int length = W_OemToWide(dst, capacity, full);
  return length < 0 ? 0 : length;
}

int BF_iGetCurrentDirW(W_WChar* dst, size_t capacity) {
  if (g_BF.wideApi) return W_GetCurrentDirectoryW(dst, capacity);
  char narrow[W_MAX_PATH];
  if (!W_GetCurrentDirectory(narrow, sizeof narrow)) return 0;
  const int length = W_OemToWide(dst, capacity, narrow);
  return length < 0 ? 0 : length;
}

W_Result BF_iSetCurrentDirW(const W_WChar* path) {
  if (g_BF.wideApi) return W_SetCurrentDirectoryW(path);
  char narrow[W_MAX_PATH];
  if (W_WideToOem(narrow, sizeof narrow, path) < 0) return W_ERR_GENERAL;
  return W_SetCurrentDirectory(narrow);
}

namespace {

// ---- Reading an archive into the directory ---------------------------------------------------

// Reads the header of an archive positioned at 0, checked against the file's real size.
W_Result iReadHeader(W_Handle os, BF_ArchiveHeader* header) {
  uint8_t bytes[BF_HEADER_SIZE];
  const uint32_t got = BF_iReadFull(os, bytes, sizeof bytes);
  const uint64_t fileSize = W_FileGetSize(os);
  if (fileSize == W_INVALID_SIZE) return BF_ERR_FORMAT;
  return BF_ParseHeader(bytes, got, fileSize, g_BF.requiredVersion, header);
}

// A revision 2 archive's dictionary, loaded once, from its first directory read on. One that
// does not load makes the archive damaged.
W_Result iLoadDictionary(BF_Archive* archive, const uint8_t* directory, const BF_ArchiveHeader& header) {
  if (BF_Revision(header) != 2 || archive->zstd) return W_OK;
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  BF_DirectoryDictionary(directory, header, &bytes, &size);
  archive->zstd = ZB_LoadDictionary(bytes, size);
  return archive->zstd ? W_OK : BF_ERR_FORMAT;
}

// Reads the archive's directory in one request and adds its entries to `dir`; all or nothing.
W_Result iReadArchive(BF_Directory* dir, BF_Archive* archive, BF_ArchiveHeader* header) {
  const W_Handle os = archive->os;
  if (W_FileSeek(os, 0, W_SEEK_BEGIN) != 0) return BF_ERR_IO;
  W_Result result = iReadHeader(os, header);
  if (result != W_OK) return result;
  if (W_FileSeek(os, static_cast<int64_t>(header->directoryOffset), W_SEEK_BEGIN) != header->directoryOffset)
    return BF_ERR_IO;
  // The size was checked against the real file, so the buffer is bounded by what is on disk.
  uint8_t* directory = nullptr;
  if (header->directorySize) {
    directory = static_cast<uint8_t*>(W_AllocNamed(header->directorySize, "BF directory bytes", W_TAG_BIGFILE));
    if (!directory) return BF_ERR_MEMORY;
  }
  if (BF_iReadFull(os, directory, header->directorySize) != header->directorySize) {
    W_Free(directory);
    return BF_ERR_IO;
  }
  result = BF_PrepareDirectory(directory, *header, header->totalSize);
  if (result == W_OK) result = iLoadDictionary(archive, directory, *header);
  if (result == W_OK) result = BF_iAddArchiveEntries(dir, directory, *header, os);
  W_Free(directory);
  return result;
}

// The mount list's free callback: the archive leaves the list.
int iFreeArchive(uintptr_t, uintptr_t data) {
  auto* archive = reinterpret_cast<BF_Archive*>(data);
  if (!archive) return 1;
  W_Free(archive->fullPath);
  ZB_ReleaseDictionary(archive->zstd);
  if (archive->os) W_FileClose(archive->os);
  W_Free(archive);
  return 1;
}

// The full path of an archive as the mount list keeps it: absolute and upper-cased.
W_WChar* iFullPathUpper(const W_WChar* path) {
  W_WChar full[W_MAX_PATH];
  if (!path || !*path || !BF_iFullPathW(full, W_MAX_PATH, path)) return nullptr;
  const int length = W_WStrLen(full);
  auto* copy = static_cast<W_WChar*>(W_AllocNamed((length + 1) * sizeof(W_WChar), "BF archive path", W_TAG_BIGFILE));
  if (copy) W_WStrUpper(copy, full);
  return copy;
}

// Opens an archive and makes its record, with the header read and checked; nothing is added to
// the directory or the list yet. -1 when the file does not open.
int iOpenArchive(const W_WChar* path, int mode, BF_Archive** out) {
  const W_Handle os = BF_iOpenPathW(path, W_ACCESS_READ, 0);
  if (!os) return -1;
  auto* archive = static_cast<BF_Archive*>(W_AllocNamed(sizeof(BF_Archive), "BF archive", W_TAG_BIGFILE));
  W_WChar* fullPath = iFullPathUpper(path);
  if (!archive || !fullPath) {
    W_Free(archive);
    W_Free(fullPath);
    W_FileClose(os);
    return BF_ERR_MEMORY;
  }
  *archive = BF_Archive{os, 0, mode, fullPath, {}, nullptr};
  const W_Result result = iReadHeader(os, &archive->header);
  if (result != W_OK) {
    iFreeArchive(0, reinterpret_cast<uintptr_t>(archive));
    return result;
  }
  *out = archive;
  return 0;
}

// The records of the mount list in list order. The list keeps owning them; BigFile runs on one
// thread at a time, so nothing removes one while the caller uses it.
W_Result iMountOrder(std::vector<BF_Archive*>* order) {
  uintptr_t* keys = nullptr;
  uint32_t count = 0;
  if (W_ListKeys(g_BF.mounts, &keys, &count) != W_OK) return BF_ERR_LIST;
  W_Result result = W_OK;
  try {
    for (uint32_t i = 0; i < count && result == W_OK; ++i) {
      uintptr_t data = 0;
      if (W_ListFind(g_BF.mounts, keys[i], &data) != W_OK) {
        result = BF_ERR_LIST;
        break;
      }
      W_ListRelease(g_BF.mounts, keys[i]);
      order->push_back(reinterpret_cast<BF_Archive*>(data));
    }
  } catch (const std::bad_alloc&) {
    result = BF_ERR_MEMORY;
  }
  W_ListFreeKeys(keys);
  return result;
}

// A rebuild in two steps. iRebuildSpare reads the archives in the given order into the spare
// directory, their headers into `headers`; it changes nothing the other calls see. Once the
// mount list holds that order, iCommitSpare makes the spare the directory.
W_Result iRebuildSpare(const std::vector<BF_Archive*>& order, std::vector<BF_ArchiveHeader>* headers) {
  if (!g_BF.spare.arena && !BF_iDirectoryCreate(&g_BF.spare)) return BF_ERR_MEMORY;
  BF_iDirectoryClear(&g_BF.spare);
  try {
    headers->resize(order.size());
  } catch (const std::bad_alloc&) {
    return BF_ERR_MEMORY;
  }
  for (size_t i = 0; i < order.size(); ++i)
    if (const W_Result result = iReadArchive(&g_BF.spare, order[i], &(*headers)[i]); result != W_OK)
      return result;
  return W_OK;
}

void iCommitSpare(const std::vector<BF_Archive*>& order, const std::vector<BF_ArchiveHeader>& headers) {
  for (size_t i = 0; i < order.size(); ++i) order[i]->header = headers[i];
  std::swap(g_BF.directory, g_BF.spare);
}

// Mode 3, or the first archive: its entries are added to the directory as it stands (all or
// nothing), and it goes to the end of the list.
int iMountAtEnd(const W_WChar* path, int mode) {
  BF_Archive* archive = nullptr;
  if (const int result = iOpenArchive(path, mode, &archive); result != 0) return result;
  // In the list first, so that a refused read only has to take it out again.
  if (W_ListInsert(g_BF.mounts, archive->os, reinterpret_cast<uintptr_t>(archive), W_LIST_TAIL) != W_OK) {
    iFreeArchive(0, reinterpret_cast<uintptr_t>(archive));
    return BF_ERR_MEMORY;
  }
  const W_Result result = iReadArchive(&g_BF.directory, archive, &archive->header);
  if (result != W_OK) W_ListRelease(g_BF.mounts, archive->os);  // it leaves the list again
  return result;
}

// Where a new archive goes in the list: mode 1 first, mode 2 before the first archive of mode 3
// or of mode 2 with a key not greater than its own, anything else last.
size_t iPlaceOf(const std::vector<BF_Archive*>& order, int mode, uint64_t key) {
  if (mode == BF_MOUNT_FIRST) return 0;
  for (size_t i = 0; mode == BF_MOUNT_BY_KEY && i < order.size(); ++i)
    if (order[i]->mode == BF_MOUNT_LAST || (order[i]->mode == BF_MOUNT_BY_KEY && order[i]->header.orderKey <= key))
      return i;
  return order.size();
}

// Every archive's list record, for a walk of the mount list.
struct iListEntry {
  uintptr_t key;
  BF_Archive* archive;
};

}  // namespace

// ---- Start and end ---------------------------------------------------------------------------

int BF_Init(const BF_Config* config) {
  if (g_BF.started) {
    ++g_BF.startCount;
    return 1;
  }
  if (!config) return 0;
  W_VersionInfo version{};
  g_BF.wideApi = W_GetVersion(&version) == W_OK && version.platformId >= W_PLATFORM_NT;

  W_WChar remembered[W_MAX_PATH];
  if (!BF_iGetCurrentDirW(remembered, W_MAX_PATH)) return 0;
  const W_StartupRecord empty{0, nullptr, nullptr};
  W_Init(&empty);
  if (LZW_Init(nullptr) != W_OK) {
    W_Exit();
    return 0;
  }

  // A configured directory is upper-cased, made current once to see that it exists, and kept
  // with a final backslash. A relative second directory is thus taken from the root.
  auto takeDirectory = [](const char* source, char* dst, int* length) {
    if (W_StrCopyN(dst, W_MAX_PATH - 1, source) < 0) return false;
    BF_iUpper(dst);
    if (W_SetCurrentDirectory(dst) != W_OK) return false;
    *length = W_StrLen(dst);
    if (*length == 0 || dst[*length - 1] != '\\') {
      dst[(*length)++] = '\\';
      dst[*length] = 0;
    }
    return true;
  };
  g_BF.root[0] = g_BF.second[0] = 0;
  g_BF.rootLength = g_BF.secondLength = 0;
  bool ok = true;
  if (config->rootDir) ok = takeDirectory(config->rootDir, g_BF.root, &g_BF.rootLength);
  if (ok && config->secondDir) ok = takeDirectory(config->secondDir, g_BF.second, &g_BF.secondLength);
  BF_iSetCurrentDirW(remembered);

  if (ok && BF_iDirectoryCreate(&g_BF.directory)) {
    if (BF_iHandlesCreate(&g_BF.handles)) {
      g_BF.mounts = W_ListCreate(iFreeArchive, 0);
      if (g_BF.mounts) {
        g_BF.archivesOnly = config->diskLookup == 0;
        g_BF.diskFirst = config->diskFirst != 0;
        g_BF.messages = config->messages;
        g_BF.requiredVersion = config->requiredVersion;
        g_BF.notify = config->notify;
        g_BF.nextArchiveHandle = BF_FIRST_ARCHIVE_HANDLE;
        W_ModuleCheck(W_TAG_BIGFILE);
        g_BF.started = true;
        g_BF.startCount = 1;
        return 1;
      }
      BF_iHandlesDestroy(&g_BF.handles);
    }
    BF_iDirectoryDestroy(&g_BF.directory);
  }
  LZW_Exit();
  W_Exit();
  return 0;
}

void BF_Exit() {
  if (!g_BF.started || --g_BF.startCount > 0) return;
  BF_iCloseFilesOf(0);
  BF_iDirectoryDestroy(&g_BF.directory);
  BF_iDirectoryDestroy(&g_BF.spare);
  BF_iHandlesDestroy(&g_BF.handles);
  W_ListDestroy(g_BF.mounts, 1, 0);
  g_BF.mounts = nullptr;
  g_BF.started = false;
  ZB_DestroyDecoder(g_BF.zstd);
  g_BF.zstd = nullptr;
  LZW_Exit();
  W_ModuleCheck(W_TAG_BIGFILE);
  W_Exit();
}

// ---- Mounting --------------------------------------------------------------------------------

int BF_LoadArchiveW(const W_WChar* path, int mode) {
  if (!g_BF.started) return BF_ERR_NOT_INIT;
  if (!path) return -1;
  uint32_t count = 0;
  if (W_ListCount(g_BF.mounts, &count) != W_OK) return BF_ERR_LIST;
  if (mode == BF_MOUNT_LAST || count == 0) return iMountAtEnd(path, mode);

  // A rebuild: every archive is read again in the new order, the new one in its place. Only
  // when all of them are read does the list take the new archive and the directory change.
  std::vector<BF_Archive*> order;
  if (const W_Result result = iMountOrder(&order); result != W_OK) return result;
  BF_Archive* archive = nullptr;
  if (const int result = iOpenArchive(path, mode, &archive); result != 0) return result;
  const size_t place = iPlaceOf(order, mode, archive->header.orderKey);
  std::vector<BF_ArchiveHeader> headers;
  W_Result result = W_OK;
  try {
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(place), archive);
  } catch (const std::bad_alloc&) {
    result = BF_ERR_MEMORY;
  }
  if (result == W_OK) result = iRebuildSpare(order, &headers);
  if (result == W_OK) {
    const int32_t position = place == count ? W_LIST_TAIL : static_cast<int32_t>(place);
    if (W_ListInsert(g_BF.mounts, archive->os, reinterpret_cast<uintptr_t>(archive), position) != W_OK)
      result = BF_ERR_MEMORY;
  }
  if (result != W_OK) {
    iFreeArchive(0, reinterpret_cast<uintptr_t>(archive));
    return result;
  }
  iCommitSpare(order, headers);
  return 0;
}

int BF_LoadArchive(const char* path, int mode) {
  if (!g_BF.started) return BF_ERR_NOT_INIT;
  W_WChar wide[W_MAX_PATH];
  if (!path || W_OemToWide(wide, W_MAX_PATH, path) < 0) return -1;
  return BF_LoadArchiveW(wide, mode);
}

int BF_UnloadArchiveW(const W_WChar* path) {
  if (!g_BF.started) return BF_ERR_NOT_INIT;
  W_WChar* full = iFullPathUpper(path);
  if (!full) return -1;
  uint32_t count = 0;
  if (W_ListCount(g_BF.mounts, &count) != W_OK) {
    W_Free(full);
    return BF_ERR_LIST;
  }
  iListEntry found{0, nullptr};
  for (uint32_t i = 0; i < count && !found.archive; ++i) {
    uintptr_t key = 0;
    uintptr_t data = 0;
    if (W_ListGet(g_BF.mounts, static_cast<int32_t>(i), &key, &data) != W_OK) {
      W_Free(full);
      return BF_ERR_LIST;
    }
    auto* archive = reinterpret_cast<BF_Archive*>(data);
    if (W_WStrCompare(archive->fullPath, full) == 0)
      found = {key, archive};
    else
      W_ListRelease(g_BF.mounts, key);
  }
  W_Free(full);
  if (!found.archive) return -1;
  W_ListRelease(g_BF.mounts, found.key);  // the fetch

  // The directory without the archive is read first: if a remaining archive cannot be read
  // again, the archive stays mounted and nothing changes.
  std::vector<BF_Archive*> order;
  std::vector<BF_ArchiveHeader> headers;
  W_Result result = iMountOrder(&order);
  if (result == W_OK) {
    order.erase(std::find(order.begin(), order.end(), found.archive));
    result = iRebuildSpare(order, &headers);
  }
  if (result != W_OK) {
    if (g_BF.messages) W_MessageBox("Cannot reload BF file", "UnloadBF Error", W_MB_OK);
    return result;
  }
  // Files reading through the archive's own handle go with it; private handles stay readable.
  BF_iCloseFilesOf(found.archive->os);
  W_ListRelease(g_BF.mounts, found.key);  // the list's own reference: it leaves the list
  iCommitSpare(order, headers);
  return 0;
}

int BF_UnloadArchive(const char* path) {
  if (!g_BF.started) return BF_ERR_NOT_INIT;
  W_WChar wide[W_MAX_PATH];
  if (!path || W_OemToWide(wide, W_MAX_PATH, path) < 0) return -1;
  return BF_UnloadArchiveW(wide);
}
