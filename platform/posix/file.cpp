// POSIX backend of files, directories, search, attributes and paths. Names arrive in Windows
// syntax and are mapped onto the machine folder (machine.h). Windows behaviour that the logic
// relies on is kept: a read-only file (no owner write bit) can be neither deleted nor replaced,
// a directory is not a file, the share modes of open files are honoured (share.h), search
// patterns follow the Windows wildcard rules, and a symbolic link is what a Windows link is: a
// name of its own with W_ATTR_REPARSE_POINT, removed itself and never through to its target.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "platform/posix/file_handle.h"
#include "platform/posix/folder_names.h"
#include "platform/posix/handle.h"
#include "platform/posix/machine.h"
#include "platform/posix/share.h"
#include "platform/w_file.h"
#include "platform/w_string.h"

namespace kv_posix {
namespace {

struct FileObject : HandleObject {
  static constexpr HandleKind kKind = HandleKind::File;
  explicit FileObject(int f) : HandleObject(kKind), fd(f) {}
  ~FileObject() override {
    if (fd >= 0) close(fd);
  }
  int fd;
};

struct FindObject : HandleObject {
  static constexpr HandleKind kKind = HandleKind::Find;
  FindObject() : HandleObject(kKind) {}
  std::vector<W_FindData> entries;
  size_t next = 0;
};

bool MapName(const char* name, std::string* host, bool* isDriveRoot = nullptr) {
  return name && HostPath(name, host, isDriveRoot);
}

uint32_t AttributesOf(const struct stat& st) {
  uint32_t attributes = S_ISDIR(st.st_mode) ? W_ATTR_DIRECTORY : W_ATTR_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) attributes |= W_ATTR_READONLY;
  return attributes;
}

bool ReadOnly(const struct stat& st) { return !(st.st_mode & S_IWUSR); }

bool IsDirectory(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name itself as Windows describes it: lstat's data, and for a symbolic link the attributes
// of a Windows link (directory links carry the directory bit, as Windows marks them).
bool NameInfo(const std::string& host, struct stat* st, uint32_t* attributes) {
  if (lstat(host.c_str(), st) != 0) return false;
  *attributes = S_ISLNK(st->st_mode)
                    ? W_ATTR_REPARSE_POINT | (IsDirectory(host) ? W_ATTR_DIRECTORY : W_ATTR_ARCHIVE)
                    : AttributesOf(*st);
  return true;
}

std::string ParentOf(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

// A name this process just made: later case-blind look-ups in its folder know it without listing.
void NoteMade(const std::string& host) {
  NoteMadeInFolder(ParentOf(host), host.substr(host.find_last_of('/') + 1));
}

W_Handle OpenHost(const std::string& host, uint32_t access, uint32_t flags) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  const bool write = access & W_ACCESS_WRITE;
  if (write && ReadOnly(st)) return 0;
  // Readers of the program share reading and writing, as W_FileOpen does on Windows.
  const ShareMode mode{((access & W_ACCESS_READ) ? kShareRead : 0u) | (write ? kShareWrite : 0u),
                       kShareRead | kShareWrite};
  const int fd = OpenShared(host, write ? O_RDWR : O_RDONLY, 0, mode, false);
  if (fd < 0) return 0;
  if (flags & W_OPEN_SEQUENTIAL) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return AddHandle(std::make_shared<FileObject>(fd));
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Windows wildcard matching of one name: "*" any run (dots included), "?" one character, a "." at
// the name's end matches nothing (so "ABC.*" finds "ABC"), a final "." asks for a name without
// extension, "*.*" is everything; case does not matter.
bool MatchMask(const std::string& name, std::string mask) {
  if (mask == "*.*" || mask == "*") return true;
  if (!mask.empty() && mask.back() == '.') {
    if (name.find('.') != std::string::npos) return false;
    while (!mask.empty() && mask.back() == '.') mask.pop_back();
  }
  const size_t n = name.size(), m = mask.size();
  // match[i][j]: mask from i matches name from j. Filled backwards; O(n * m) at worst.
  std::vector<char> match((m + 1) * (n + 1), 0);
  auto at = [&](size_t i, size_t j) -> char& { return match[i * (n + 1) + j]; };
  at(m, n) = 1;
  for (size_t i = m; i-- > 0;) {
    for (size_t j = n + 1; j-- > 0;) {
      const char c = mask[i];
      bool ok;
      if (c == '*') {
        ok = at(i + 1, j) || (j < n && at(i, j + 1));
      } else if (c == '?') {
        ok = j < n && at(i + 1, j + 1);
      } else if (c == '.' && j == n) {
        ok = at(i + 1, j);
      } else {
        ok = j < n && Upper(c) == Upper(name[j]) && at(i + 1, j + 1);
      }
      at(i, j) = ok;
    }
  }
  return at(0, 0);
}

bool FillFindData(const std::string& folder, const char* name, W_FindData* out) {
  const std::string path = folder + (folder == "/" ? "" : "/") + name;
  struct stat st;
  if (!NameInfo(path, &st, &out->attributes)) return false;
  if (W_StrCopyN(out->name, sizeof out->name, name) < 0) return false;
  out->lastWriteTime = FileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  // A link holds no data of its own.
  out->size = S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  return true;
}

// false for a name whose UTF-16 form does not fit the record.
bool FillWideFindData(const W_FindData& in, W_FindDataW* out) {
  const std::u16string name = HostToWide(in.name);
  if (name.size() >= W_MAX_PATH) return false;
  out->attributes = in.attributes;
  out->lastWriteTime = in.lastWriteTime;
  out->size = in.size;
  std::copy(name.begin(), name.end(), out->name);
  out->name[name.size()] = 0;
  return true;
}

int CopyOut(char* dst, size_t capacity, const std::string& text) {
  if (!dst || text.size() >= capacity) return 0;
  W_StrCopyN(dst, capacity, text.c_str());
  return static_cast<int>(text.size());
}

int CopyOutWide(W_WChar* dst, size_t capacity, const std::string& text) {
  const std::u16string wide = HostToWide(text);
  if (!dst || wide.size() >= capacity) return 0;
  std::copy(wide.begin(), wide.end(), dst);
  dst[wide.size()] = 0;
  return static_cast<int>(wide.size());
}

}  // namespace

// The uninstaller an installation writes beside the game, for example.
mode_t CreationMode(const std::string& name) {
  const size_t dot = name.find_last_of("./");
  if (dot == std::string::npos || name[dot] != '.') return 0644;
  const char* extension = name.c_str() + dot;
  return strcasecmp(extension, ".exe") == 0 || strcasecmp(extension, ".com") == 0 ? 0755 : 0644;
}

W_Handle AddFileHandle(int fd) {
  if (fd < 0) return 0;
  return AddHandle(std::make_shared<FileObject>(fd));
}

}  // namespace kv_posix

using namespace kv_posix;

// ---- Writing ---------------------------------------------------------------------------------

namespace {

W_Handle CreateForWriting(const char* name, bool onlyNew) {
  std::string host;
  bool absent = false;
  if (!name || !HostPathToMake(name, &host, &absent)) return 0;
  // A writer lets others only read the file meanwhile.
  const ShareMode mode{kShareRead | kShareWrite, kShareRead};
  if (absent) {
    // Made exclusively: a name that turns out to be there after all (made by another process
    // meanwhile, or newer than what the look-up knew) is looked up again, as any existing one.
    const int fd = OpenShared(host, O_RDWR | O_CREAT | O_EXCL, CreationMode(host), mode, false);
    if (fd >= 0) {
      NoteMade(host);
      return AddHandle(std::make_shared<FileObject>(fd));
    }
    if (errno != EEXIST || !HostPath(name, &host, nullptr, &absent)) return 0;
  }
  // Any entry matching without regard to case is the file, as on Windows.
  if (onlyNew && !absent) return 0;
  struct stat st;
  if (!absent && stat(host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || ReadOnly(st))) return 0;
  const int fd = OpenShared(host, O_RDWR | O_CREAT | (onlyNew ? O_EXCL : 0), CreationMode(host), mode, !onlyNew);
  if (fd < 0) return 0;
  if (absent) NoteMade(host);
  return AddHandle(std::make_shared<FileObject>(fd));
}

}  // namespace

W_Handle W_FileCreate(const char* name) { return CreateForWriting(name, false); }

W_Handle W_FileCreateNew(const char* name) { return CreateForWriting(name, true); }

W_Handle W_FileCreateW(const W_WChar* name) { return name ? W_FileCreate(WideToHost(name).c_str()) : 0; }

int W_FileClose(W_Handle file) { return RemoveHandle(file, HandleKind::File) ? 1 : 0; }

W_Result W_FileWrite(W_Handle file, const void* data, uint32_t bytes) {
  const auto f = Find<FileObject>(file);
  if (!f || (bytes && !data)) return W_ERR_NOTDONE;
  if (bytes == 0) return W_OK;
  if (W_iCheckWrite(file, bytes) != W_OK) return W_ERR_NOTDONE;
  ssize_t written;
  do {
    written = write(f->fd, data, bytes);
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(bytes) ? W_OK : W_ERR_NOTDONE;
}

W_Result W_FileDelete(const char* name) {
  std::string host;
  if (!MapName(name, &host)) return W_ERR_GENERAL;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0)
    return errno == ENOENT && IsDirectory(ParentOf(host)) ? W_ERR_NOFILE : W_ERR_GENERAL;
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && ReadOnly(st))) return W_ERR_GENERAL;
  // A directory link is a directory, as on Windows: W_DirRemove takes it.
  if (S_ISLNK(st.st_mode) && IsDirectory(host)) return W_ERR_GENERAL;
  // A file in use (open without delete sharing, which no handle here grants) stays; a link goes
  // itself whatever its target is doing.
  return UnlinkShared(host) == 0 ? W_OK : W_ERR_GENERAL;
}

W_Result W_FileDeleteW(const W_WChar* name) { return name ? W_FileDelete(WideToHost(name).c_str()) : W_ERR_GENERAL; }

// ---- Reading ---------------------------------------------------------------------------------

W_Handle W_FileOpen(const char* name, uint32_t access, uint32_t flags) {
  std::string host;
  return MapName(name, &host) ? OpenHost(host, access, flags) : 0;
}

W_Handle W_FileOpenW(const W_WChar* name, uint32_t access, uint32_t flags) {
  if (!name) return 0;
  return W_FileOpen(WideToHost(name).c_str(), access, flags);
}

W_Result W_FileRead(W_Handle file, void* buffer, uint32_t bytes, uint32_t* read) {
  if (read) *read = 0;
  const auto f = Find<FileObject>(file);
  if (!f || (bytes && !buffer)) return W_ERR_NOTDONE;
  ssize_t got;
  do {
    got = ::read(f->fd, buffer, bytes);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return W_ERR_NOTDONE;
  if (read) *read = static_cast<uint32_t>(got);
  return W_OK;
}

W_Result W_FileReadAt(W_Handle file, uint64_t offset, void* buffer, uint32_t bytes, uint32_t* read) {
  if (read) *read = 0;
  const auto f = Find<FileObject>(file);
  if (!f || (bytes && !buffer) || offset > uint64_t(std::numeric_limits<off_t>::max())) return W_ERR_NOTDONE;
  ssize_t got;
  do {
    got = pread(f->fd, buffer, bytes, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return W_ERR_NOTDONE;
  if (read) *read = static_cast<uint32_t>(got);
  return W_OK;
}

uint64_t W_FileSeek(W_Handle file, int64_t offset, int origin) {
  const auto f = Find<FileObject>(file);
  const int whence = origin == W_SEEK_BEGIN     ? SEEK_SET
                     : origin == W_SEEK_CURRENT ? SEEK_CUR
                     : origin == W_SEEK_END     ? SEEK_END
                                                : -1;
  if (!f || whence < 0) return W_INVALID_SIZE;
  const off_t at = lseek(f->fd, static_cast<off_t>(offset), whence);
  return at < 0 ? W_INVALID_SIZE : static_cast<uint64_t>(at);
}

uint64_t W_FileGetSize(W_Handle file) {
  const auto f = Find<FileObject>(file);
  struct stat st;
  if (!f || fstat(f->fd, &st) != 0) return W_INVALID_SIZE;
  return static_cast<uint64_t>(st.st_size);
}

// ---- Attributes ------------------------------------------------------------------------------

uint32_t W_GetFileAttributes(const char* name) {
  uint32_t attributes = W_INVALID_ATTRIBUTES;
  W_GetFileInfo(name, &attributes, nullptr);
  return attributes;
}

W_Result W_SetFileAttributes(const char* name, uint32_t attributes) {
  std::string host;
  struct stat st;
  if (!MapName(name, &host) || stat(host.c_str(), &st) != 0) return W_ERR_GENERAL;
  // Only the read-only bit has a meaning here: it is the absence of every write permission.
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & W_ATTR_READONLY) ? mode & ~mode_t{0222} : mode | S_IWUSR;
  return chmod(host.c_str(), mode) == 0 ? W_OK : W_ERR_GENERAL;
}

W_Result W_GetFileInfo(const char* name, uint32_t* attributes, uint64_t* lastWriteTime) {
  std::string host;
  struct stat st;
  uint32_t found = 0;
  if (!MapName(name, &host) || !NameInfo(host, &st, &found)) return W_ERR_GENERAL;
  if (attributes) *attributes = found;
  if (lastWriteTime) *lastWriteTime = FileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return W_OK;
}

// ---- Directories -----------------------------------------------------------------------------

W_Result W_DirCreate(const char* name, int* alreadyExists) {
  if (alreadyExists) *alreadyExists = 0;
  std::string host;
  if (!MapName(name, &host)) return W_ERR_GENERAL;
  if (mkdir(host.c_str(), 0755) == 0) {
    NoteMade(host);
    return W_OK;
  }
  if (errno == EEXIST && alreadyExists) *alreadyExists = 1;
  return W_ERR_GENERAL;
}

W_Result W_DirCreateW(const W_WChar* name, int* alreadyExists) {
  if (alreadyExists) *alreadyExists = 0;
  return name ? W_DirCreate(WideToHost(name).c_str(), alreadyExists) : W_ERR_GENERAL;
}

W_Result W_DirRemove(const char* name) {
  std::string host;
  bool root = false;
  if (!MapName(name, &host, &root) || root) return W_ERR_GENERAL;
  // A directory link goes itself, full or not; its target is never entered. A link to a file is
  // not a directory.
  struct stat st;
  if (lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return IsDirectory(host) && unlink(host.c_str()) == 0 ? W_OK : W_ERR_GENERAL;
  return rmdir(host.c_str()) == 0 ? W_OK : W_ERR_GENERAL;
}

// ---- Search ----------------------------------------------------------------------------------

W_Handle W_FindFirst(const char* pattern, W_FindData* data) {
  if (!pattern || !data) return 0;
  const std::string text = pattern;
  const size_t cut = text.find_last_of("\\/");
  std::string folder = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
  const std::string mask = cut == std::string::npos ? text : text.substr(cut + 1);
  if (mask.empty()) return 0;
  // No folder part means the current one; "C:name" means the current folder of drive C.
  if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder.push_back('.');
  std::string host;
  bool root = false;
  if (text.size() >= W_MAX_PATH || !HostPath(folder, &host, &root)) return 0;
  auto find = std::make_shared<FindObject>();
  if (DIR* dir = opendir(host.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // Only a drive's root lists no "." and "..".
      if (root && (name == "." || name == "..")) continue;
      W_FindData found{};
      if (MatchMask(name, mask) && FillFindData(host, entry->d_name, &found))
        find->entries.push_back(found);
    }
    closedir(dir);
  }
  if (find->entries.empty()) return 0;
  // NTFS lists a folder in the order of its upper-cased names; so does this backend, so that
  // runs repeat exactly. UTF-8 bytes compared unsigned keep the order of the characters.
  std::sort(find->entries.begin(), find->entries.end(),
            [](const W_FindData& a, const W_FindData& b) {
              const std::string x = a.name, y = b.name;
              for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
                const auto p = static_cast<unsigned char>(Upper(x[i])), q = static_cast<unsigned char>(Upper(y[i]));
                if (p != q) return p < q;
              }
              return x.size() < y.size();
            });
  *data = find->entries[0];
  find->next = 1;
  return AddHandle(std::move(find));
}

int W_FindNext(W_Handle handle, W_FindData* data) {
  const auto find = Find<FindObject>(handle);
  if (!find || !data || find->next >= find->entries.size()) return 0;
  *data = find->entries[find->next++];
  return 1;
}

// The narrow search in the host's encoding of names, with each name turned into UTF-16.
W_Handle W_FindFirstW(const W_WChar* pattern, W_FindDataW* data) {
  if (!pattern || !data) return 0;
  W_FindData found{};
  const W_Handle find = W_FindFirst(WideToHost(pattern).c_str(), &found);
  if (find && !FillWideFindData(found, data)) {
    W_FindClose(find);
    return 0;
  }
  return find;
}

int W_FindNextW(W_Handle find, W_FindDataW* data) {
  W_FindData found{};
  while (data && W_FindNext(find, &found))
    if (FillWideFindData(found, data)) return 1;
  return 0;
}

W_Result W_FindClose(W_Handle find) {
  return RemoveHandle(find, HandleKind::Find) ? W_OK : W_ERR_NOTDONE;
}

// ---- Current directory and full paths --------------------------------------------------------

int W_GetCurrentDirectory(char* dst, size_t capacity) {
  char host[4096];
  if (!getcwd(host, sizeof host)) return 0;
  std::string path = HostToWindowsPath(host);
  // GetCurrentDirectory keeps the backslash only for a drive's root.
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return CopyOut(dst, capacity, path);
}

int W_GetCurrentDirectoryW(W_WChar* dst, size_t capacity) {
  char narrow[W_MAX_PATH];
  if (!W_GetCurrentDirectory(narrow, sizeof narrow)) return 0;
  return CopyOutWide(dst, capacity, narrow);
}

W_Result W_SetCurrentDirectory(const char* path) {
  std::string host;
  if (!MapName(path, &host)) return W_ERR_GENERAL;
  return chdir(host.c_str()) == 0 ? W_OK : W_ERR_GENERAL;
}

W_Result W_SetCurrentDirectoryW(const W_WChar* path) {
  return path ? W_SetCurrentDirectory(WideToHost(path).c_str()) : W_ERR_GENERAL;
}

int W_GetFullPath(char* dst, size_t capacity, const char* path) {
  std::string full;
  if (!path || !FullWindowsPath(path, &full)) return 0;
  return CopyOut(dst, capacity, full);
}

int W_GetFullPathW(W_WChar* dst, size_t capacity, const W_WChar* path) {
  std::string full;
  if (!path || !FullWindowsPath(WideToHost(path), &full)) return 0;
  return CopyOutWide(dst, capacity, full);
}

// ---- Code page of file names -----------------------------------------------------------------
// The host names files in UTF-8, so that is the code page narrow names are in.

int W_WideToOem(char* dst, size_t capacity, const W_WChar* src) {
  if (!dst || capacity == 0) return -1;
  const std::string narrow = WideToHost(src);
  if (narrow.size() >= capacity) {
    dst[0] = 0;
    return -1;
  }
  W_StrCopyN(dst, capacity, narrow.c_str());
  return static_cast<int>(narrow.size());
}

int W_OemToWide(W_WChar* dst, size_t capacity, const char* src) {
  if (!dst || capacity == 0) return -1;
  const std::u16string wide = HostToWide(src ? src : "");
  if (wide.size() >= capacity) {
    dst[0] = 0;
    return -1;
  }
  std::copy(wide.begin(), wide.end(), dst);
  dst[wide.size()] = 0;
  return static_cast<int>(wide.size());
}
