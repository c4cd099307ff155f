// POSIX backend of the registry: HKEY_LOCAL_MACHINE is the REGEDIT4 file "system.reg" in the
// machine folder. Key handles name a key by its path, as Windows handles name the key object:
// a value operation on a key that another handle or process deleted fails.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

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

 private:
  int fd_ = -1;
};

bool ReadWhole(const std::string& path, std::string* text, bool* missing) {
  *missing = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT;
    return *missing;
  }
  text->clear();
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    text->append(buffer, static_cast<size_t>(got));
  }
  close(fd);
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

std::shared_ptr<KeyObject> KeyOf(W_Handle key) { return Find<KeyObject>(key); }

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

std::vector<RegValue>::iterator FindValue(RegKey& key, const std::string& name) {
  return std::find_if(key.values.begin(), key.values.end(),
                      [&](const RegValue& v) { return RegSamePath(v.name, name); });
}

W_Result SetValue(W_Handle key, const char* name, uint32_t type, std::string data) {
  if (!name) return W_ERR_PARAM;
  const std::string text = name;
  if (text.size() > REG_MAX_VALUE_NAME || !RegPrintableName(text)) return W_ERR_GENERAL;
  return OnValues(key, true, [&](RegKey& k, bool* changed) {
    auto it = FindValue(k, name);
    if (it == k.values.end())
      k.values.push_back(RegValue{name, type, std::move(data)});
    else
      *it = RegValue{it->name, type, std::move(data)};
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
      stored = key->path;
      return W_OK;
    }
    if (!create) return W_ERR_GENERAL;
    stored = hive.MakeKey(normalized).path;
    *changed = true;
    return W_OK;
  });
  return result == W_OK ? AddHandle(std::make_shared<KeyObject>(stored)) : 0;
}

}  // namespace

W_Result RegTransact(bool write,
                     const std::function<W_Result(RegHive& hive, bool* changed)>& change) {
  const std::string folder = MachineFolder();
  const std::string file = folder + "/system.reg";
  FileLock lock(folder + "/system.reg.lock", write);
  if (!lock.Held()) return W_ERR_GENERAL;
  std::string text;
  bool missing = false;
  if (!ReadWhole(file, &text, &missing)) return W_ERR_GENERAL;
  RegHive hive;
  const bool damaged = RegParse(text, &hive, nullptr) != W_OK;
  bool changed = false;
  const W_Result result = change(hive, &changed);
  if (!write || result != W_OK || !changed) return result;
  // The part of a damaged file that could not be read would be lost by the rewrite: keep it.
  if (damaged && !Store(folder + "/system.reg.damaged", text)) return W_ERR_GENERAL;
  return Store(file, RegFormat(hive)) ? W_OK : W_ERR_GENERAL;
}

}  // namespace kv_posix

using namespace kv_posix;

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
    const auto it = FindValue(k, name ? name : "");
    if (it == k.values.end() || it->data.size() > bufferSize) return W_ERR_GENERAL;
    std::copy(it->data.begin(), it->data.end(), static_cast<char*>(buffer));
    return W_OK;
  });
}

W_Result W_RegGetValueSize(W_Handle key, const char* name, uint32_t* size) {
  if (!size) return W_ERR_GENERAL;
  return OnValues(key, false, [&](RegKey& k, bool*) {
    const auto it = FindValue(k, name ? name : "");
    if (it == k.values.end()) return W_ERR_GENERAL;
    *size = static_cast<uint32_t>(it->data.size());
    return W_OK;
  });
}

W_Result W_RegDeleteValue(W_Handle key, const char* name) {
  return OnValues(key, true, [&](RegKey& k, bool* changed) {
    const auto it = FindValue(k, name ? name : "");
    if (it == k.values.end()) return W_ERR_GENERAL;
    k.values.erase(it);
    *changed = true;
    return W_OK;
  });
}
