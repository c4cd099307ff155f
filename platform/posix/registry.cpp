// POSIX backend of the registry: HKEY_LOCAL_MACHINE is the REGEDIT4 file "system.reg" in the
// machine folder. Key handles name a key by its path, as Windows handles name the key object:
// a value operation on a key that another handle or process deleted fails.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/posix/handle.h"
#include "platform/posix/machine.h"
#include "platform/posix/registry_store.h"
#include "platform/w_registry.h"

namespace kv_posix {

namespace {

constexpr int32_t kErrorInvalidHandle = 6;

struct KeyObject : HandleObject {
  static constexpr HandleKind kKind = HandleKind::Key;
  explicit KeyObject(std::string p) : HandleObject(kKind), path(std::move(p)) {}
  const std::string path;
};

class FileLock {
 public:
  FileLock(const std::string& path, bool exclusive) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    int rc;
    do {
      rc = flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Reads straight into the string: the crash filter comes here on a signal stack that has no
// room for a large buffer.
bool ReadWhole(const std::string& path, std::string* text, bool* missing) {
  *missing = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT;
    text->clear();
    return *missing;
  }
  struct stat st {};
  // One byte more than the size, so that the end is seen without growing the string.
  text->resize(fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096);
  size_t used = 0;
  for (;;) {
    if (used == text->size()) text->resize(text->size() * 2);
    const ssize_t got = read(fd, text->data() + used, text->size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    used += static_cast<size_t>(got);
  }
  close(fd);
  text->resize(used);
  return true;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  const bool synced = fsync(fd) == 0;
  return close(fd) == 0 && synced;
}

// Replaces the file in one step: a reader sees the old text or the new one, never a mixture.
bool Store(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  if (!WriteWhole(temporary, text) || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The registry as this process last read or wrote it, and the text it came from.
struct ParsedRegistry {
  std::mutex lock;
  bool valid = false;
  bool damaged = false;
  std::string file;
  std::string text;
  RegHive hive;
};

ParsedRegistry& Cache() {
  static ParsedRegistry* cache = new ParsedRegistry;  // never destroyed: threads may outlive main
  return *cache;
}

std::shared_ptr<KeyObject> KeyOf(W_Handle key) { return Find<KeyObject>(key); }

// The open transaction of the process (W_RegBeginTransaction): the registry as read when it
// began, under the lock it holds until its end, with the changes made since.
struct Transaction {
  std::mutex lock;  // guards owner and depth
  std::thread::id owner;
  int depth = 0;
  std::unique_ptr<FileLock> fileLock;
  std::string text;  // the file as it was at the start
  bool damaged = false, changed = false;
  RegHive hive;
  // Set by the crash filter: the transaction is given up and its lock let go, so that the crash
  // record reaches the file.
  std::atomic<bool> abandoned{false};
  std::atomic<int> lockFd{-1};
};

Transaction& Open() {
  static Transaction* transaction = new Transaction;  // never destroyed, as the cache
  return *transaction;
}

// The transaction when the calling thread holds one, else null.
Transaction* Held() {
  Transaction& t = Open();
  std::lock_guard guard(t.lock);
  return t.depth > 0 && t.owner == std::this_thread::get_id() && !t.abandoned ? &t : nullptr;
}

// Runs a change on the values of an open key.
W_Result OnValues(W_Handle handle, bool write,
                  const std::function<W_Result(RegKey& key, bool* changed)>& change) {
  const auto key = KeyOf(handle);
  if (!key) return W_ERR_GENERAL;
  return RegTransact(write, [&](RegHive& hive, bool* changed) {
    RegKey* found = hive.FindKey(key->path);
    return found ? change(*found, changed) : W_ERR_GENERAL;
  });
}

W_Result SetValue(W_Handle key, const char* name, uint32_t type, std::string data) {
  if (!name) return W_ERR_PARAM;
  const std::string text = name;
  if (text.size() > REG_MAX_VALUE_NAME || !RegPrintableName(text)) return W_ERR_GENERAL;
  return OnValues(key, true, [&](RegKey& k, bool* changed) {
    k.SetValue(RegValue{text, type, std::move(data)});
    *changed = true;
    return W_OK;
  });
}

W_Handle OpenKey(const char* path, bool create) {
  std::string normalized;
  if (!path || !RegNormalizePath(path, &normalized)) return 0;
  std::string stored;
  const W_Result result = RegTransact(create, [&](RegHive& hive, bool* changed) {
    if (RegKey* key = hive.FindKey(normalized)) {
      stored = key->Path();
      return W_OK;
    }
    if (!create) return W_ERR_GENERAL;
    stored = hive.MakeKey(normalized).Path();
    *changed = true;
    return W_OK;
  });
  return result == W_OK ? AddHandle(std::make_shared<KeyObject>(stored)) : 0;
}

}  // namespace

W_Result RegTransact(bool write,
                     const std::function<W_Result(RegHive& hive, bool* changed)>& change) {
  if (Transaction* t = Held()) {
    bool changed = false;
    const W_Result result = change(t->hive, &changed);
    t->changed = t->changed || changed;
    return result;
  }
  const std::string folder = MachineFolder();
  const std::string file = folder + "/system.reg";
  FileLock lock(folder + "/system.reg.lock", write);
  if (!lock.Held()) return W_ERR_GENERAL;
  std::string text;
  bool missing = false;
  if (!ReadWhole(file, &text, &missing)) return W_ERR_GENERAL;
  // The tree parsed last is used again while the file still holds the same text. A thread that
  // finds the cache busy (another thread's transaction, or the crash filter interrupting one)
  // parses a tree of its own.
  ParsedRegistry& cache = Cache();
  std::unique_lock<std::mutex> cacheGuard(cache.lock, std::try_to_lock);
  RegHive own;
  RegHive* hive = &own;
  bool damaged = false;
  if (cacheGuard.owns_lock()) {
    hive = &cache.hive;
    if (!cache.valid || cache.file != file || cache.text != text) {
      cache.valid = false;
      cache.damaged = RegParse(text, hive, nullptr) != W_OK;
      cache.file = file;
      cache.text = text;
      cache.valid = true;
    }
    damaged = cache.damaged;
  } else {
    damaged = RegParse(text, hive, nullptr) != W_OK;
  }
  bool changed = false;
  const W_Result result = change(*hive, &changed);
  if (!changed) return result;
  // From here the tree differs from the file until the file is stored.
  if (cacheGuard.owns_lock()) cache.valid = false;
  if (!write || result != W_OK) return result;
  // The part of a damaged file that could not be read would be lost by the rewrite: keep it.
  if (damaged && !Store(folder + "/system.reg.damaged", text)) return W_ERR_GENERAL;
  std::string stored = RegFormat(*hive);
  if (!Store(file, stored)) return W_ERR_GENERAL;
  if (cacheGuard.owns_lock()) {
    cache.text = std::move(stored);
    cache.damaged = false;
    cache.valid = true;
  }
  return W_OK;
}

void RegAbandonTransaction() {
  Transaction& t = Open();
  t.abandoned = true;
  const int fd = t.lockFd.exchange(-1);
  if (fd >= 0) close(fd);
}

}  // namespace kv_posix

using namespace kv_posix;

void W_RegBeginTransaction() {
  Transaction& t = Open();
  {
    std::lock_guard guard(t.lock);
    if (t.depth > 0 && t.owner == std::this_thread::get_id()) {
      ++t.depth;
      return;
    }
  }
  const std::string folder = MachineFolder();
  auto fileLock = std::make_unique<FileLock>(folder + "/system.reg.lock", true);
  std::string text;
  bool missing = false;
  // Without the lock or the file, the changes go one by one, as without a transaction.
  if (!fileLock->Held() || !ReadWhole(folder + "/system.reg", &text, &missing)) return;
  std::lock_guard guard(t.lock);
  t.damaged = RegParse(text, &t.hive, nullptr) != W_OK;
  t.text = std::move(text);
  t.changed = false;
  t.lockFd = fileLock->Fd();
  t.fileLock = std::move(fileLock);
  t.owner = std::this_thread::get_id();
  t.depth = 1;
}

W_Result W_RegEndTransaction() {
  Transaction* held = Held();
  if (!held) return W_OK;
  Transaction& t = *held;
  {
    std::lock_guard guard(t.lock);
    if (--t.depth > 0) return W_OK;
  }
  W_Result result = W_OK;
  if (t.changed) {
    const std::string folder = MachineFolder();
    const std::string file = folder + "/system.reg";
    // The part of a damaged file that could not be read would be lost by the rewrite: keep it.
    if (t.damaged && !Store(folder + "/system.reg.damaged", t.text)) {
      result = W_ERR_GENERAL;
    } else {
      if (!Store(file, RegFormat(t.hive))) result = W_ERR_GENERAL;
    }
  }
  t.lockFd = -1;
  t.fileLock.reset();  // lets the lock go
  t.hive.Clear();
  t.text.clear();
  return result;
}

W_Handle W_RegCreateKey(const char* path) { return OpenKey(path, true); }

W_Handle W_RegOpenKey(const char* path) { return OpenKey(path, false); }

int32_t W_RegCloseKey(W_Handle key) {
  return RemoveHandle(key, HandleKind::Key) ? 0 : kErrorInvalidHandle;
}

W_Result W_RegDeleteKey(const char* path) {
  std::string normalized;
  if (!path || !RegNormalizePath(path, &normalized)) return W_ERR_GENERAL;
  return RegTransact(true, [&](RegHive& hive, bool* changed) {
    if (!hive.FindKey(normalized) || hive.HasSubkeys(normalized)) return W_ERR_GENERAL;
    *changed = hive.RemoveTree(normalized);
    return W_OK;
  });
}

W_Result W_RegDeleteTree(const char* path) {
  std::string normalized;
  if (!path || !RegNormalizePath(path, &normalized)) return W_ERR_GENERAL;
  // One transaction: another process sees the whole tree or none of it.
  return RegTransact(true, [&](RegHive& hive, bool* changed) {
    *changed = hive.RemoveTree(normalized);
    return *changed ? W_OK : W_ERR_GENERAL;
  });
}

W_Result W_RegSetString(W_Handle key, const char* name, const char* text) {
  std::string data = text ? text : "";
  data += '\0';
  return SetValue(key, name, REG_TYPE_SZ, std::move(data));
}

W_Result W_RegSetDword(W_Handle key, const char* name, uint32_t value) {
  std::string data;
  for (int i = 0; i < 4; ++i) data += static_cast<char>(value >> (8 * i) & 0xFF);
  return SetValue(key, name, REG_TYPE_DWORD, std::move(data));
}

W_Result W_RegGetValue(W_Handle key, const char* name, void* buffer, uint32_t bufferSize) {
  if (!buffer) return W_ERR_GENERAL;
  return OnValues(key, false, [&](RegKey& k, bool*) {
    const RegValue* value = k.FindValue(name ? name : "");
    if (!value || value->data.size() > bufferSize) return W_ERR_GENERAL;
    std::copy(value->data.begin(), value->data.end(), static_cast<char*>(buffer));
    return W_OK;
  });
}

W_Result W_RegGetValueSize(W_Handle key, const char* name, uint32_t* size) {
  if (!size) return W_ERR_GENERAL;
  return OnValues(key, false, [&](RegKey& k, bool*) {
    const RegValue* value = k.FindValue(name ? name : "");
    if (!value) return W_ERR_GENERAL;
    *size = static_cast<uint32_t>(value->data.size());
    return W_OK;
  });
}

W_Result W_RegDeleteValue(W_Handle key, const char* name) {
  return OnValues(key, true, [&](RegKey& k, bool* changed) {
    if (!k.RemoveValue(name ? name : "")) return W_ERR_GENERAL;
    *changed = true;
    return W_OK;
  });
}
