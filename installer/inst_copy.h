// Installer engine: the copy of the distribution disks. Each disk is one archive beside the
// installer (disk01.cbf, disk02.cbf, ...) whose top-level directory of the same name (disk01)
// holds the product's files in their installed tree. One worker thread per disk reads them in
// chunks of up to 64 KB; behind it two lanes (three from four processors on) expand and check
// them and put them, in order, into the installation directory, so that reading, expanding and
// writing overlap; progress is published under a mutex and the copy page polls it. Disk 1 also
// carries the running program (the uninstaller) and the data archive.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/w_base.h"
#include "platform/w_list.h"

struct INST_CopyPlan;
struct INST_RecordWriter;

// Worker states.
inline constexpr int32_t INST_COPY_RUNNING = 1;  // copying; also left in place by a cancel
inline constexpr int32_t INST_COPY_DONE = 2;     // every file of the disk arrived whole
inline constexpr int32_t INST_COPY_ERROR = 3;    // see the failure field
inline constexpr int32_t INST_COPY_JOINED = 4;   // set by the page once it waited for the worker

// Why a copy ended in INST_COPY_ERROR; the current name then holds the file concerned.
inline constexpr int32_t INST_COPY_FAIL_NONE = 0;
inline constexpr int32_t INST_COPY_FAIL_NAME = 1;    // the disk holds a name that would leave the
                                                     // installation directory: the disk is damaged
inline constexpr int32_t INST_COPY_FAIL_SOURCE = 2;  // a file of the disk does not open
inline constexpr int32_t INST_COPY_FAIL_TARGET = 3;  // a target file cannot be made
inline constexpr int32_t INST_COPY_FAIL_READ = 4;    // a file of the disk ended early: damaged
inline constexpr int32_t INST_COPY_FAIL_WRITE = 5;   // a write failed, as on a full disk
inline constexpr int32_t INST_COPY_FAIL_MEMORY = 6;
// The disk's archive carries checksums and the file's bytes do not give its own: damaged.
inline constexpr int32_t INST_COPY_FAIL_CHECKSUM = 7;
// The disk's archive is there but does not mount (cut short, or its directory does not hold
// together); the current name is the archive's file name. Only an absent archive is missing.
inline constexpr int32_t INST_COPY_FAIL_DISK = 8;
// The disk's archive holds no file below its directory (diskNN); the current name is the
// archive's file name.
inline constexpr int32_t INST_COPY_FAIL_EMPTY = 9;
// A file larger than BF_MAX_INSTALL_SIZE (bigfile/bf_format.h): the file list carries 32-bit sizes.
inline constexpr int32_t INST_COPY_FAIL_TOO_LARGE = 10;
// A name too long for the search, for BigFile's opens or for a path below the installation
// directory.
inline constexpr int32_t INST_COPY_FAIL_LONG_NAME = 11;
// A link stands in the installation directory where the copy would write (under the file's name,
// or in place of a folder on its way), or is the directory itself: nothing behind it is touched.
inline constexpr int32_t INST_COPY_FAIL_LINK = 12;

inline constexpr uint32_t INST_COPY_CHUNK = 0x10000;

// One file to copy. Items are W_AllocNamed blocks ("FileItem", "Src FileName", "Dest FileName").
struct INST_FileItem {
  char* srcName;   // the name BigFile finds it under
  char* destName;  // relative to the installation directory
  uint32_t size;   // a disk holding a larger file is refused (INST_COPY_FAIL_TOO_LARGE)
  // 1 when no disk look-up can find srcName (BF_DirOnDisk): it is opened from the archives alone.
  int32_t archived;
};

// An unlocked W_List of INST_FileItem, keys 0, 1, 2, ... in order; it frees its items.
using INST_FileList = W_List;

INST_FileList* INST_CreateFileList();
// Appends copies of both names under the key = current count.
W_Result INST_AddFileItem(INST_FileList* list, const char* srcName, const char* destName, uint32_t size,
                          int32_t archived = 0);

// The page's progress fields. The copy's threads write them and the page reads them, all only
// under the progress mutex. The bytes counted are those written.
struct INST_CopyProgress {
  char currentName[W_MAX_PATH];  // destName of the file being copied
  int32_t state;
  uint32_t fileSize;   // of the file being copied
  uint32_t fileDone;   // bytes of that file copied
  uint64_t totalSize;  // of all files of this disk: many files may well pass 4 GiB together
  uint64_t totalDone;  // bytes of this disk copied
  int32_t failure;     // INST_COPY_FAIL_*
};

// Why a disk is refused before anything of it is written, and the name concerned.
struct INST_Refusal {
  int32_t failure = INST_COPY_FAIL_NONE;
  char name[W_MAX_PATH] = "";
};

// The record handed to the worker: it copies it and sets startedEvent, after which the record
// (on the starter's stack) may vanish.
struct INST_CopyParams {
  W_Handle startedEvent;
  W_Handle progressMutex;
  const char* destDir;
  INST_FileList* fileList;  // the worker takes it over and frees it however it ends
  char* currentName;        // the progress fields; currentName holds W_MAX_PATH bytes
  int32_t* state;
  uint32_t* fileSize;
  uint32_t* fileDone;
  uint64_t* totalSize;
  uint64_t* totalDone;
  int32_t* failure;
  int32_t diskNumber;           // disk 1 starts the installation record anew, later disks add to it
  const INST_Refusal* refusal;  // or null: the disk was refused, nothing is copied
  // Or null: every file is copied. With a plan (inst_verify.h) only those it asks for, and the
  // record is added to on every disk. It must outlive the worker.
  const INST_CopyPlan* plan = nullptr;
};

// Set to 1 by the wizard to stop the worker; cleared by the worker when it starts. Read afresh
// between chunks and between files.
extern std::atomic<int32_t> INST_CopyCancel;

// The worker thread's entry (W_ThreadProc). Returns 1.
uint32_t INST_CopyThread(void* params);

// The shell's side of the copy: where the disks are, where the files go, what travels with
// disk 1, and how many disk archives the copy page has mounted (from 1).
struct INST_DiskSet {
  char* startDir;  // ends in a backslash; disk names are written behind startDirLength
  size_t startDirCapacity;
  int startDirLength;
  const char* programPath;      // the running program: it becomes the uninstaller (text 407)
  const char* dataArchivePath;  // the temporary copy of setup.cbf
  const char* installDir;
  int mountedCount;
  const INST_CopyPlan* plan = nullptr;  // handed to each disk's worker (INST_CopyParams::plan)
};

// The number in text 309, or 1 when it holds none.
int INST_DiskCount();
// Writes disk N's archive name ("disk%02d.cbf") behind the start directory, so that
// disks->startDir is its path, and its directory ("disk%02d") into dirName. 0 when either does
// not fit (the start directory then keeps its own text).
int INST_DiskNames(INST_DiskSet* disks, int disk, char* dirName, size_t dirCapacity);

// Lists every file below the directory (recursively, through BigFile), with the part below the
// directory lower-cased as its destination name. 1 with the list and the sum of the sizes
// (total may be null). 0 when the disk cannot be installed as it is (refusal, may be null, says
// why): a name would leave the installation directory (INST_IsSafeName), the search would pass a
// name of the archives over (its form, its length), or a file is larger than the file list
// carries. The list is then freed and *list is null.
int INST_BuildDiskFileList(const char* dirName, INST_FileList** list, uint64_t* total, INST_Refusal* refusal);

// Creates the file `relative` below the installation directory open as the tree `root`
// (platform/w_tree.h), never through a link (only when nothing stands under its name, with
// onlyNew); when that fails, makes the missing directories of its path and tries once more. Each
// directory made is recorded in `record` (may be null). The handle, or 0 with *failure (may be
// null) INST_COPY_FAIL_LINK when a link stands in the way, else INST_COPY_FAIL_TARGET.
W_Handle INST_CreateFileBelow(W_Handle root, const char* relative, INST_RecordWriter* record = nullptr,
                              bool onlyNew = false, int32_t* failure = nullptr);
// Makes each directory of `dir` (a path up to a final backslash) from the top, leaving out a
// drive; returns how many it made, counted from the deepest (0 when the last one was there
// already). Each one made is recorded.
int INST_MakeDirectories(const char* dir, INST_RecordWriter* record);

// Mounts disk N (after unmounting the previous disk's archive once), lists it, and starts its
// worker with the progress fields; waits until the worker has taken its parameters. 1 when the
// worker runs (a refused disk too: its worker ends at once in INST_COPY_ERROR; so does a disk
// whose archive is there but does not mount, INST_COPY_FAIL_DISK, or that holds no file below
// its directory, INST_COPY_FAIL_EMPTY), 0 when the archive is absent (the page asks for the disk
// and may call again for the same N).
int INST_StartDiskCopy(INST_DiskSet* disks, int disk, INST_CopyProgress* progress, W_Handle startedEvent,
                       W_Handle progressMutex);
// The running or last worker's thread handle, or 0.
W_Handle INST_CopyThreadHandle();
// Waits without time-out for the worker to end and closes its handle. Nothing without one.
void INST_JoinCopyThread();
// Copies the progress fields under the mutex.
void INST_ReadProgress(W_Handle progressMutex, const INST_CopyProgress* live, INST_CopyProgress* out);
