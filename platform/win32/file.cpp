// Win32 backend of files, directories, search, attributes and paths.
#include <windows.h>

#include "platform/w_file.h"
#include "platform/w_string.h"
#include "platform/win32/text.h"

namespace {

using kv_win32::Capacity;
using kv_win32::IntCapacity;

HANDLE ToHandle(W_Handle h) { return reinterpret_cast<HANDLE>(h); }

// CreateFile reports failure as INVALID_HANDLE_VALUE; the platform layer's handles use 0.
W_Handle FromFileHandle(HANDLE h) {
  return h == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<W_Handle>(h);
}

// FILETIME counts 100-nanosecond steps since 1601 in two 32-bit halves. A high half of 1 and a low
// half of 5 join to 0x100000005.
uint64_t FromFileTime(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

void FromFindData(const WIN32_FIND_DATAA& in, W_FindData* out) {
  out->attributes = in.dwFileAttributes;
  out->lastWriteTime = FromFileTime(in.ftLastWriteTime);
  // Widened before the shift, since a 32-bit value cannot be shifted by 32. A high half of 1 with
  // a low half of 0 is 4 GiB.
  out->size = (static_cast<uint64_t>(in.nFileSizeHigh) << 32) | in.nFileSizeLow;
  W_StrCopyN(out->name, sizeof out->name, in.cFileName);
}

// W_WChar and wchar_t are distinct types of the same 16-bit size on Windows, so a cast of the
// pointer is enough and no text is converted.
LPCWSTR Wide(const W_WChar* text) { return reinterpret_cast<LPCWSTR>(text); }
LPWSTR Wide(W_WChar* text) { return reinterpret_cast<LPWSTR>(text); }

void FromFindData(const WIN32_FIND_DATAW& in, W_FindDataW* out) {
  out->attributes = in.dwFileAttributes;
  out->lastWriteTime = FromFileTime(in.ftLastWriteTime);
  out->size = (static_cast<uint64_t>(in.nFileSizeHigh) << 32) | in.nFileSizeLow;
  W_WStrCopyN(out->name, W_MAX_PATH, reinterpret_cast<const W_WChar*>(in.cFileName));
}

// The length a Get...Directory/Path call reported, or 0 when it failed or did not fit.
int Fitted(DWORD length, size_t capacity) {
  // On success Windows reports the length without the terminator; when the buffer is too small it
  // reports the size needed with it. "C:\ab" has 5 characters: with room for 6 the call says 5 and
  // fits, with room for 5 it says 6 and the result is 0.
  return (length == 0 || length >= capacity) ? 0 : static_cast<int>(length);
}

// While the handle is open, others may open the file for reading but not for writing or deleting.
// The disposition decides what happens to a file that is already there.
W_Handle CreateForWriting(const char* name, DWORD disposition) {
  if (!name) return 0;
  return FromFileHandle(
      CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, 0, nullptr));
}

}  // namespace

// CREATE_ALWAYS empties an existing file. One marked hidden or system makes the call fail, because
// those attributes are not passed along.
W_Handle W_FileCreate(const char* name) { return CreateForWriting(name, CREATE_ALWAYS); }

// CREATE_NEW fails when the name is taken, so the test and the creation are one step that no other
// process can get between.
W_Handle W_FileCreateNew(const char* name) { return CreateForWriting(name, CREATE_NEW); }

W_Handle W_FileCreateW(const W_WChar* name) {
  if (!name) return 0;
  return FromFileHandle(
      CreateFileW(Wide(name), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
}

int W_FileClose(W_Handle file) { return file && CloseHandle(ToHandle(file)) ? 1 : 0; }

W_Result W_FileWrite(W_Handle file, const void* data, uint32_t bytes) {
  DWORD written = 0;
  // A refusal by W_iCheckWrite ends the call before a byte is written. A write of 0 bytes goes
  // ahead without asking it.
  if (bytes && W_iCheckWrite(file, bytes) != W_OK) return W_ERR_NOTDONE;
  if (!WriteFile(ToHandle(file), data, bytes, &written, nullptr)) return W_ERR_NOTDONE;
  // A short write counts as a failure, but the bytes that did get out stay in the file and its
  // position has moved past them.
  return written == bytes ? W_OK : W_ERR_NOTDONE;
}

W_Result W_FileDelete(const char* name) {
  if (!name) return W_ERR_GENERAL;
  if (DeleteFileA(name)) return W_OK;
  // A missing folder on the way is ERROR_PATH_NOT_FOUND, a different code, and so comes back as
  // W_ERR_GENERAL.
  return GetLastError() == ERROR_FILE_NOT_FOUND ? W_ERR_NOFILE : W_ERR_GENERAL;
}

W_Result W_FileDeleteW(const W_WChar* name) {
  if (!name) return W_ERR_GENERAL;
  if (DeleteFileW(Wide(name))) return W_OK;
  return GetLastError() == ERROR_FILE_NOT_FOUND ? W_ERR_NOFILE : W_ERR_GENERAL;
}

// Opens what exists and creates nothing. Others may read and write the file meanwhile, but without
// FILE_SHARE_DELETE they cannot delete or rename it. The access mask goes to Windows unchanged.
W_Handle W_FileOpen(const char* name, uint32_t access, uint32_t flags) {
  if (!name) return 0;
  return FromFileHandle(CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING,
                                    (flags & W_OPEN_SEQUENTIAL) ? FILE_FLAG_SEQUENTIAL_SCAN : 0,
                                    nullptr));
}

W_Handle W_FileOpenW(const W_WChar* name, uint32_t access, uint32_t flags) {
  if (!name) return 0;
  return FromFileHandle(CreateFileW(Wide(name), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING,
                                    (flags & W_OPEN_SEQUENTIAL) ? FILE_FLAG_SEQUENTIAL_SCAN : 0,
                                    nullptr));
}

// Reading at the end of a file succeeds with *read at 0, so a caller has to tell the end by the
// count and not by the result. A failure sets the count to 0 as well.
W_Result W_FileRead(W_Handle file, void* buffer, uint32_t bytes, uint32_t* read) {
  DWORD got = 0;
  const BOOL ok = ReadFile(ToHandle(file), buffer, bytes, &got, nullptr);
  if (read) *read = ok ? got : 0;
  return ok ? W_OK : W_ERR_NOTDONE;
}

W_Result W_FileReadAt(W_Handle file, uint64_t offset, void* buffer, uint32_t bytes, uint32_t* read) {
  // On a handle opened for synchronous use the offset makes the read positioned; reading at or
  // past the end fails with ERROR_HANDLE_EOF, which is an end here like any other.
  OVERLAPPED at{};
  // The 64-bit offset is passed in halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1. On a
  // synchronous handle this read moves the file position too, so a W_FileRead after it goes on
  // from where this one ended.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const BOOL ok = ReadFile(ToHandle(file), buffer, bytes, &got, &at) || GetLastError() == ERROR_HANDLE_EOF;
  if (read) *read = ok ? got : 0;
  return ok ? W_OK : W_ERR_NOTDONE;
}

uint64_t W_FileSeek(W_Handle file, int64_t offset, int origin) {
  // The origin goes to SetFilePointerEx as its move method without translation, so the W_SEEK
  // values have to match FILE_BEGIN, FILE_CURRENT and FILE_END.
  if (origin < W_SEEK_BEGIN || origin > W_SEEK_END) return W_INVALID_SIZE;
  LARGE_INTEGER distance, at;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(ToHandle(file), distance, &at, static_cast<DWORD>(origin)))
    return W_INVALID_SIZE;
  // The new position, counted from the start of the file: a seek of 0 from the end of a 100-byte
  // file returns 100.
  return static_cast<uint64_t>(at.QuadPart);
}

uint64_t W_FileGetSize(W_Handle file) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(ToHandle(file), &size)) return W_INVALID_SIZE;
  return static_cast<uint64_t>(size.QuadPart);
}

uint32_t W_GetFileAttributes(const char* name) {
  return name ? GetFileAttributesA(name) : W_INVALID_ATTRIBUTES;
}

W_Result W_SetFileAttributes(const char* name, uint32_t attributes) {
  return name && SetFileAttributesA(name, attributes) ? W_OK : W_ERR_GENERAL;
}

// Gets both values by name, without a file handle. Either output may be null, and on failure
// neither is written.
W_Result W_GetFileInfo(const char* name, uint32_t* attributes, uint64_t* lastWriteTime) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!name || !GetFileAttributesExA(name, GetFileExInfoStandard, &data)) return W_ERR_GENERAL;
  if (attributes) *attributes = data.dwFileAttributes;
  if (lastWriteTime) *lastWriteTime = FromFileTime(data.ftLastWriteTime);
  return W_OK;
}

// Makes the last folder of the path; when a folder above it is missing, the call fails with
// *alreadyExists at 0. Windows reports ERROR_ALREADY_EXISTS for a file of that name too, so a 1
// does not prove that a folder is there.
W_Result W_DirCreate(const char* name, int* alreadyExists) {
  if (alreadyExists) *alreadyExists = 0;
  if (!name) return W_ERR_GENERAL;
  if (CreateDirectoryA(name, nullptr)) return W_OK;
  if (alreadyExists && GetLastError() == ERROR_ALREADY_EXISTS) *alreadyExists = 1;
  return W_ERR_GENERAL;
}

W_Result W_DirCreateW(const W_WChar* name, int* alreadyExists) {
  if (alreadyExists) *alreadyExists = 0;
  if (!name) return W_ERR_GENERAL;
  if (CreateDirectoryW(Wide(name), nullptr)) return W_OK;
  if (alreadyExists && GetLastError() == ERROR_ALREADY_EXISTS) *alreadyExists = 1;
  return W_ERR_GENERAL;
}

// Windows refuses a folder that is not empty.
W_Result W_DirRemove(const char* name) {
  return name && RemoveDirectoryA(name) ? W_OK : W_ERR_GENERAL;
}

// The call that opens the search also delivers the first match, so a loop must handle *data before
// its first W_FindNext. The handle is a search handle and goes back through W_FindClose, not
// W_FileClose.
W_Handle W_FindFirst(const char* pattern, W_FindData* data) {
  if (!pattern || !data) return 0;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FromFindData(found, data);
  return reinterpret_cast<W_Handle>(find);
}

// The end of the list and a failure both give 0, and *data then keeps the previous entry.
int W_FindNext(W_Handle find, W_FindData* data) {
  WIN32_FIND_DATAA found;
  if (!data || !FindNextFileA(ToHandle(find), &found)) return 0;
  FromFindData(found, data);
  return 1;
}

W_Handle W_FindFirstW(const W_WChar* pattern, W_FindDataW* data) {
  if (!pattern || !data) return 0;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(Wide(pattern), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FromFindData(found, data);
  return reinterpret_cast<W_Handle>(find);
}

int W_FindNextW(W_Handle find, W_FindDataW* data) {
  WIN32_FIND_DATAW found;
  if (!data || !FindNextFileW(ToHandle(find), &found)) return 0;
  FromFindData(found, data);
  return 1;
}

W_Result W_FindClose(W_Handle find) {
  return find && FindClose(ToHandle(find)) ? W_OK : W_ERR_NOTDONE;
}

int W_GetCurrentDirectory(char* dst, size_t capacity) {
  return Fitted(GetCurrentDirectoryA(Capacity(capacity), dst), capacity);
}

int W_GetCurrentDirectoryW(W_WChar* dst, size_t capacity) {
  return Fitted(GetCurrentDirectoryW(Capacity(capacity), Wide(dst)), capacity);
}

W_Result W_SetCurrentDirectory(const char* path) {
  return path && SetCurrentDirectoryA(path) ? W_OK : W_ERR_GENERAL;
}

W_Result W_SetCurrentDirectoryW(const W_WChar* path) {
  return path && SetCurrentDirectoryW(Wide(path)) ? W_OK : W_ERR_GENERAL;
}

// Works on the text and the current directory without looking whether the path exists: with C:\a
// current, "..\b" gives "C:\b".
int W_GetFullPath(char* dst, size_t capacity, const char* path) {
  if (!path || !*path) return 0;
  return Fitted(GetFullPathNameA(path, Capacity(capacity), dst, nullptr), capacity);
}

int W_GetFullPathW(W_WChar* dst, size_t capacity, const W_WChar* path) {
  if (!path || !*path) return 0;
  return Fitted(GetFullPathNameW(Wide(path), Capacity(capacity), Wide(dst), nullptr), capacity);
}

int W_WideToOem(char* dst, size_t capacity, const W_WChar* src) {
  // Failure is -1 because 0 is the valid length of an empty text.
  if (!dst || capacity == 0) return -1;
  // The source length of -1 makes Windows convert the terminator and count it: "ab" gives 3, and
  // the function returns 2. A character the OEM code page lacks is replaced and does not fail the
  // call.
  const int n = WideCharToMultiByte(CP_OEMCP, 0, Wide(src ? src : u""), -1, dst,
                                    IntCapacity(capacity), nullptr, nullptr);
  if (n <= 0) {
    // A conversion that ran out of room may have left part of the text without a terminator.
    dst[0] = 0;
    return -1;
  }
  return n - 1;
}

// The reverse of W_WideToOem, with the same results; here the capacity counts 16-bit units, not
// bytes.
int W_OemToWide(W_WChar* dst, size_t capacity, const char* src) {
  if (!dst || capacity == 0) return -1;
  const int n = MultiByteToWideChar(CP_OEMCP, 0, src ? src : "", -1, Wide(dst),
                                    IntCapacity(capacity));
  if (n <= 0) {
    dst[0] = 0;
    return -1;
  }
  return n - 1;
}
