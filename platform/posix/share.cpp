// Windows file sharing on the POSIX host, kept in the file itself with open-file-description locks
// (F_OFD_SETLK), which belong to one open() each: two handles of one process clash just as two
// processes do, and a handle's marks vanish when it is closed or its process dies.
//
// Six bytes far past any file data carry the marks. A handle holds a shared lock on the access
// byte of each access it uses (read, write, delete), and on the refusal byte of each access it
// does not share. A new open clashes when it wants an access some handle does not share (a lock
// on that refusal byte) or refuses to share an access some handle uses (a lock on that access
// byte); F_OFD_GETLK with a write lock finds another handle's shared lock and never our own. A
// delete is an access to deletion that shares everything. Only shared locks are taken, so
// read-only descriptors can mark too. The bytes are ordered so that what a writer, a reader and a
// deleter mark, and what they look for, are each one run of bytes: one call each.
//
// Every opener and deleter marks first and checks after, so of two that clash at least one sees
// the other. The common open, which meets nobody, ends there: open, mark, check, and a look at
// the descriptor that shows it still has its name. Whoever sees a clash, or finds its file
// unnamed, decides again under an exclusive flock() of the file (flock locks are separate from
// fcntl locks), and only there refuses, dropping its marks before it lets the gate go: so of two
// clashing openers one always gets through, never both, and never neither. Deleters decide
// under the gate too, unlinking before they let it go; an opener that saw a deleter's mark
// therefore looks at its name only after the unlink, and opens again.
#include "platform/posix/share.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <limits>

namespace kv_posix {
namespace {

constexpr off_t kBase = std::numeric_limits<off_t>::max() - 16;
constexpr int kBits = 3;
constexpr int kBytes = 2 * kBits;

// Marks as a mask over the six bytes: bit i stands for the byte kBase + i. By access bit (read,
// write, delete), the byte that says a handle uses it, and the one that says a handle refuses
// it to others. In this order a writer (reads and writes, shares reading) marks bytes 0 to 3 and
// looks at 2 to 5; a reader marks 0 and 1 and looks at 4 and 5.
constexpr int kAccessByte[kBits] = {0, 2, 5};
constexpr int kRefusalByte[kBits] = {4, 3, 1};
uint32_t BytesOf(uint32_t bits, const int (&byte)[kBits]) {
  uint32_t mask = 0;
  for (int b = 0; b < kBits; ++b)
    if (bits >> b & 1) mask |= 1u << byte[b];
  return mask;
}
uint32_t AccessBytes(uint32_t bits) { return BytesOf(bits, kAccessByte); }
uint32_t RefusalBytes(uint32_t bits) { return BytesOf(bits, kRefusalByte); }

struct flock ByteLock(short type, off_t at, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = length;
  return lock;
}

// Calls `step` with each run of adjacent bytes of the mask, so that neighbours take one call.
template <typename Step>
int ForEachRun(uint32_t mask, Step step) {
  for (int i = 0; i < kBytes;) {
    if (!(mask >> i & 1)) {
      ++i;
      continue;
    }
    int end = i;
    while (end < kBytes && (mask >> end & 1)) ++end;
    if (const int result = step(kBase + i, off_t(end - i))) return result;
    i = end;
  }
  return 0;
}

// A file system without byte-range locks (some network and user-space ones) cannot keep the
// marks; its files are opened and deleted without sharing rather than not at all.
bool LocksUnsupported(int error) { return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP; }

// Whether a handle other than fd's holds one of the bytes. Any other failed query counts as
// held: refusing is safer than letting an open through unchecked.
bool HeldByOthers(int fd, uint32_t mask) {
  return ForEachRun(mask, [fd](off_t at, off_t length) {
           struct flock lock = ByteLock(F_WRLCK, at, length);
           if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return LocksUnsupported(errno) ? 0 : 1;
           return lock.l_type != F_UNLCK ? 1 : 0;
         }) != 0;
}

// What a handle of this mode marks, and which marks of others refuse it.
uint32_t MarksOf(ShareMode mode) {
  return AccessBytes(mode.access) | RefusalBytes(~mode.share);
}
uint32_t RefusersOf(ShareMode mode) {
  return RefusalBytes(mode.access) | AccessBytes(~mode.share);
}

bool Clashes(int fd, ShareMode mode) { return HeldByOthers(fd, RefusersOf(mode)); }

// 0, or the errno of the first mark that failed.
int MarkAll(int fd, ShareMode mode) {
  return ForEachRun(MarksOf(mode), [fd](off_t at, off_t length) {
    struct flock lock = ByteLock(F_RDLCK, at, length);
    return fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
  });
}

// Whether the descriptor is still the file the name names (in the folder dirFd, or AT_FDCWD);
// *st receives the descriptor's file status. `follow`: a link in the name's place counts as what
// it leads to.
bool SameFile(int fd, int dirFd, const std::string& name, bool follow, struct stat* st) {
  struct stat byName;
  return fstatat(dirFd, name.c_str(), &byName, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, st) == 0 &&
         byName.st_dev == st->st_dev && byName.st_ino == st->st_ino;
}

// SameFile for a file this open has just made (O_CREAT with O_EXCL): its only name can have gone
// only by an unlink, which leaves it with no name at all. One call instead of two.
bool StillNamed(int fd, struct stat* st) { return fstat(fd, st) == 0 && st->st_nlink > 0; }

// Holds the exclusive flock() under which openers and deleters of one file decide after a clash.
// Others hold it only for a few system calls, so it is waited for a short while only: where
// flock() is missing, or is emulated with byte-range locks that clash with the marks (NFS), the
// opener goes on without it, and marking before checking still keeps two clashing openers from
// both passing.
class Gate {
 public:
  static constexpr int kWaits = 250;

  explicit Gate(int fd) : fd_(-1) {
    for (int attempt = 0; attempt < kWaits; ++attempt) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      const struct timespec pause = {0, 200000};  // 0.2 ms
      nanosleep(&pause, nullptr);
    }
  }
  ~Gate() {
    if (fd_ >= 0) flock(fd_, LOCK_UN);
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  // Closes the descriptor, which drops its marks and the gate at once; -1 with errno `error`.
  int Refuse(int fd, int error) {
    close(fd);
    fd_ = -1;  // the number may be another thread's by now
    errno = error;
    return -1;
  }

 private:
  int fd_;
};

// A name that keeps being replaced under the opener is given up after this many tries.
constexpr int kTries = 8;

// The running program's file is in use for as long as it runs, as Windows keeps the file of a
// mapped image: others may read it, but neither write nor delete it.
[[maybe_unused]] const int g_runningImage = [] {
  const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    Gate gate(fd);
    MarkAll(fd, ShareMode{kShareRead, kShareRead});
  }
  return fd;
}();

// An open descriptor that agrees with the others, its file emptied when asked: fd, or -1.
int Admit(int fd, const struct stat& st, bool truncate) {
  // An empty file is left alone: truncating one only makes some file systems (ext4) write the
  // new data out on close, as they do for a file replaced by truncation.
  if (truncate && st.st_size > 0 && ftruncate(fd, 0) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int OpenSharedIn(int dirFd, const std::string& name, bool follow, int flags, mode_t createMode, ShareMode mode,
                 bool truncate) {
  const bool creates = (flags & O_CREAT) && (flags & O_EXCL);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const int fd = openat(dirFd, name.c_str(), flags | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW), createMode);
    if (fd < 0) return -1;
    const int marked = MarkAll(fd, mode);
    const bool marks = marked == 0;
    if (!marks && !LocksUnsupported(marked)) {
      close(fd);
      errno = EBUSY;
      return -1;
    }
    struct stat st;
    const auto named = [&] { return creates ? StillNamed(fd, &st) : SameFile(fd, dirFd, name, follow, &st); };
    if (!(marks && Clashes(fd, mode)) && named()) return Admit(fd, st, truncate);
    // A clash, or a name gone meanwhile: decided again under the gate, where a deleter that was
    // seen has finished. Once admitted, the marks keep others from the file: it is emptied
    // outside the gate, as on the way without it.
    {
      Gate gate(fd);
      if (!SameFile(fd, dirFd, name, follow, &st)) {
        gate.Refuse(fd, 0);
        continue;
      }
      if (marks && Clashes(fd, mode)) return gate.Refuse(fd, EBUSY);
    }
    return Admit(fd, st, truncate);
  }
  errno = EBUSY;
  return -1;
}

}  // namespace

int OpenShared(const std::string& host, int flags, mode_t createMode, ShareMode mode, bool truncate) {
  return OpenSharedIn(AT_FDCWD, host, true, flags, createMode, mode, truncate);
}

int OpenSharedAt(int dirFd, const std::string& name, int flags, mode_t createMode, ShareMode mode, bool truncate) {
  return OpenSharedIn(dirFd, name, false, flags, createMode, mode, truncate);
}

int UnlinkShared(const std::string& host) { return UnlinkSharedAt(AT_FDCWD, host); }

int UnlinkSharedAt(int dirFd, const std::string& name) {
  // A symbolic link is removed itself, whatever its target is doing; a file that cannot be read
  // cannot be open here either.
  const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return unlinkat(dirFd, name.c_str(), 0) == 0 ? 0 : errno;
  int result = 0;
  {
    // Marked before it looks, as an opener is, and decided under the gate.
    Gate gate(fd);
    const ShareMode deletion{kShareDelete, kShareAll};
    const int marked = MarkAll(fd, deletion);
    struct stat st;
    if ((marked != 0 && !LocksUnsupported(marked)) || !SameFile(fd, dirFd, name, false, &st) ||
        (marked == 0 && Clashes(fd, deletion)))
      result = EBUSY;
    else if (unlinkat(dirFd, name.c_str(), 0) != 0)
      result = errno;
  }
  close(fd);
  return result;
}

}  // namespace kv_posix
