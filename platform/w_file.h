// Platform layer: files, directories, file search, drives, attributes, the current directory and
// full paths. Names are narrow strings in the process code page, with Windows syntax ("C:\dir\file");
// the few wide forms take UTF-16. Handles are 0 on failure.
#pragma once

#include "platform/w_base.h"

// File attributes (the Win32 values).
inline constexpr uint32_t W_ATTR_READONLY = 0x01;
inline constexpr uint32_t W_ATTR_HIDDEN = 0x02;
inline constexpr uint32_t W_ATTR_SYSTEM = 0x04;
inline constexpr uint32_t W_ATTR_DIRECTORY = 0x10;
inline constexpr uint32_t W_ATTR_ARCHIVE = 0x20;
inline constexpr uint32_t W_ATTR_NORMAL = 0x80;
// A link (a junction or a symbolic link). Attributes always describe the link itself, never what
// it leads to; a directory link carries W_ATTR_DIRECTORY as well.
inline constexpr uint32_t W_ATTR_REPARSE_POINT = 0x400;
inline constexpr uint32_t W_INVALID_ATTRIBUTES = 0xFFFFFFFFu;

// Access mask bits of an open (the Win32 values).
inline constexpr uint32_t W_ACCESS_READ = 0x80000000u;
inline constexpr uint32_t W_ACCESS_WRITE = 0x40000000u;
// Open flag: the file will be read from front to back.
inline constexpr uint32_t W_OPEN_SEQUENTIAL = 0x1;

// Seek origins.
inline constexpr int W_SEEK_BEGIN = 0;
inline constexpr int W_SEEK_CURRENT = 1;
inline constexpr int W_SEEK_END = 2;
// Size or position that could not be had.
inline constexpr uint64_t W_INVALID_SIZE = ~uint64_t{0};

// ---- Writing ---------------------------------------------------------------------------------
// Creates (or truncates) a file for reading and writing; others may only read it meanwhile.
W_Handle W_FileCreate(const char* name);
// The same for a file that does not exist yet: 0 when anything stands under the name, which is
// then left as it is.
W_Handle W_FileCreateNew(const char* name);
// W_FileCreate with a wide name.
W_Handle W_FileCreateW(const W_WChar* name);
// Non-zero on success.
int W_FileClose(W_Handle file);
// One write; W_OK only when every byte was written, else W_ERR_NOTDONE. 0 bytes succeed.
W_Result W_FileWrite(W_Handle file, const void* data, uint32_t bytes);
// W_OK, W_ERR_NOFILE when the file does not exist, W_ERR_GENERAL for every other failure (a
// missing directory, a read-only file, a directory, a name too long, a file open anywhere: no
// open lets others delete, and a running program's file counts as open). A file link is deleted
// itself, never its target; a directory link is a directory here (see W_DirRemove).
W_Result W_FileDelete(const char* name);
W_Result W_FileDeleteW(const W_WChar* name);

// ---- Reading ---------------------------------------------------------------------------------
// Opens an existing file with the access mask, letting others read and write it meanwhile.
// flags: W_OPEN_SEQUENTIAL or 0.
W_Handle W_FileOpen(const char* name, uint32_t access, uint32_t flags);
W_Handle W_FileOpenW(const W_WChar* name, uint32_t access, uint32_t flags);
// Reads up to `bytes`; *read gets the count (0 at the end). W_ERR_NOTDONE when the read failed.
W_Result W_FileRead(W_Handle file, void* buffer, uint32_t bytes, uint32_t* read);
// Moves the position (origin W_SEEK_*); the new position, or W_INVALID_SIZE.
uint64_t W_FileSeek(W_Handle file, int64_t offset, int origin);
// Reads up to `bytes` from `offset` on, whatever the position is (afterwards it is undefined);
// *read gets the count (0 at the end). One call where a seek and a read would take two.
W_Result W_FileReadAt(W_Handle file, uint64_t offset, void* buffer, uint32_t bytes, uint32_t* read);
uint64_t W_FileGetSize(W_Handle file);

// ---- Attributes ------------------------------------------------------------------------------
uint32_t W_GetFileAttributes(const char* name);  // W_INVALID_ATTRIBUTES when missing
W_Result W_SetFileAttributes(const char* name, uint32_t attributes);
// Attributes and last write time (Windows FILETIME: 100 ns units since 1601).
W_Result W_GetFileInfo(const char* name, uint32_t* attributes, uint64_t* lastWriteTime);

// ---- Directories -----------------------------------------------------------------------------
// W_OK when made; W_ERR_GENERAL otherwise, with *alreadyExists (if given) 1 when the name exists.
W_Result W_DirCreate(const char* name, int* alreadyExists);
W_Result W_DirCreateW(const W_WChar* name, int* alreadyExists);
// Removes an empty directory, or a directory link itself (whatever its target holds, which stays).
W_Result W_DirRemove(const char* name);

// ---- Drives ----------------------------------------------------------------------------------
// ---- Search ----------------------------------------------------------------------------------
// One entry of a directory listing. Patterns follow the Windows rules: "*" and "?" in the last
// component only, "*.*" matches every name, case does not matter.
struct W_FindData {
  uint32_t attributes;
  uint64_t lastWriteTime;
  uint64_t size;
  char name[W_MAX_PATH];
};
// The first match and a handle for W_FindNext, or 0 when nothing matches.
W_Handle W_FindFirst(const char* pattern, W_FindData* data);
// 1 with the next match, 0 after the last.
int W_FindNext(W_Handle find, W_FindData* data);
// The same with wide names; W_FindClose ends it too.
struct W_FindDataW {
  uint32_t attributes;
  uint64_t lastWriteTime;
  uint64_t size;
  W_WChar name[W_MAX_PATH];
};
W_Handle W_FindFirstW(const W_WChar* pattern, W_FindDataW* data);
int W_FindNextW(W_Handle find, W_FindDataW* data);
W_Result W_FindClose(W_Handle find);

// ---- Drives ----------------------------------------------------------------------------------
// Drive types (the Win32 values).
inline constexpr uint32_t W_DRIVE_UNKNOWN = 0;
inline constexpr uint32_t W_DRIVE_NO_ROOT_DIR = 1;  // no such drive
inline constexpr uint32_t W_DRIVE_REMOVABLE = 2;
inline constexpr uint32_t W_DRIVE_FIXED = 3;
inline constexpr uint32_t W_DRIVE_REMOTE = 4;
inline constexpr uint32_t W_DRIVE_CDROM = 5;
inline constexpr uint32_t W_DRIVE_RAMDISK = 6;
// The roots of the logical drives ("C:\"), each with its terminator, then an empty one. The
// length without the last terminator, or 0 on failure or when the list does not fit.
int W_GetLogicalDriveStrings(char* dst, size_t capacity);
// The type of the drive whose root ("C:\") is given.
uint32_t W_GetDriveType(const char* root);
// The free room of a drive as Windows counts it: free bytes = free clusters x sectors per
// cluster x bytes per sector.
struct W_DiskSpace {
  uint32_t sectorsPerCluster;
  uint32_t bytesPerSector;
  uint32_t freeClusters;
  uint32_t totalClusters;
};
W_Result W_GetDiskFreeSpace(const char* root, W_DiskSpace* space);

// ---- Current directory and full paths --------------------------------------------------------
// Current directory without a final backslash (a drive's root keeps it). Returns its length, or
// 0 on failure or when it does not fit in capacity.
int W_GetCurrentDirectory(char* dst, size_t capacity);
int W_GetCurrentDirectoryW(W_WChar* dst, size_t capacity);
W_Result W_SetCurrentDirectory(const char* path);
W_Result W_SetCurrentDirectoryW(const W_WChar* path);
// The absolute form of a path ("." and ".." resolved, against the current directory); its
// length, or 0 on failure or when it does not fit.
int W_GetFullPath(char* dst, size_t capacity, const char* path);
int W_GetFullPathW(W_WChar* dst, size_t capacity, const W_WChar* path);

// ---- Code page of file names -----------------------------------------------------------------
// Wide to narrow and back in the OEM code page of file names; the length, or -1 when the text
// does not fit in capacity (the buffer then holds an empty string).
int W_WideToOem(char* dst, size_t capacity, const W_WChar* src);
int W_OemToWide(W_WChar* dst, size_t capacity, const char* src);

// ---- Write hook ------------------------------------------------------------------------------
// Tests stand in for a full disk or watch a copy: when a hook is set, every W_FileWrite of one
// or more bytes asks it first, and a result other than W_OK fails the write (nothing is
// written). Null removes it. The hook may be called from any thread.
using W_WriteHook = W_Result (*)(W_Handle file, uint32_t bytes);
void W_SetWriteHook(W_WriteHook hook);
// The backends' side: W_OK when no hook is set.
W_Result W_iCheckWrite(W_Handle file, uint32_t bytes);
