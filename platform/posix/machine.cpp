#include "platform/posix/machine.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/message_log.h"
#include "platform/posix/folder_names.h"

namespace kv_posix {

void MakeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) break;
  }
}

namespace {

std::string DriveC() { return MachineFolder() + "/drive_c"; }

// The drive C: folder as getcwd and realpath report it, so that a host path can be recognised.
std::string ResolvedDriveC() {
  const std::string drive = DriveC();
  // Asked for on every relative path: resolved once per machine folder and thread.
  thread_local std::string cachedDrive, cachedResolved;
  if (drive == cachedDrive && !cachedResolved.empty()) return cachedResolved;
  char resolved[PATH_MAX];
  if (!realpath(drive.c_str(), resolved)) return drive;
  cachedDrive = drive;
  cachedResolved = resolved;
  return cachedResolved;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters that Windows refuses in a file name.
bool ForbiddenInName(const std::string& component) {
  for (unsigned char c : component)
    if (c < 0x20 || std::strchr("<>:\"|?*", c)) return true;
  return false;
}

}  // namespace

std::string MachineFolder() {
  // Read anew on every call: tests give each case a machine of its own within one process.
  std::string path;
  if (const char* env = std::getenv("KV_MACHINE"); env && *env) {
    path = env;
  } else {
    const char* home = std::getenv("HOME");
    path = std::string(home && *home ? home : "/tmp") + "/.local/share/korvanta-setup/machine";
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Every path the program names comes through here: one look before making anything.
  struct stat st;
  if (stat((path + "/drive_c").c_str(), &st) != 0) MakeDirectories(path + "/drive_c");
  return path;
}

std::string HostToWindowsPath(const std::string& hostPath) {
  std::string result = "Z:";
  std::string rest = hostPath;
  const std::string driveC = ResolvedDriveC();
  if (hostPath.compare(0, driveC.size(), driveC) == 0 &&
      (hostPath.size() == driveC.size() || hostPath[driveC.size()] == '/')) {
    result = "C:";
    rest = hostPath.substr(driveC.size());
  }
  for (char c : rest) result += c == '/' ? '\\' : c;
  if (result.size() == 2) result += '\\';
  return result;
}

bool FullWindowsPath(const std::string& path, std::string* full) {
  if (path.empty() || path.size() >= W_MAX_PATH) return false;
  if (IsSeparator(path[0]) && path.size() > 1 && IsSeparator(path[1])) return false;  // UNC
  // The current directory matters only to a path that is not absolute with its drive.
  const bool absolute = path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
  std::string cwd = absolute ? path.substr(0, 3) : "C:\\";
  char cwdHost[PATH_MAX];
  if (!absolute && getcwd(cwdHost, sizeof cwdHost)) cwd = HostToWindowsPath(cwdHost);
  // Split into a drive and a path below it.
  char drive = Upper(cwd[0]);
  std::string rest;
  if (path.size() >= 2 && path[1] == ':') {
    drive = Upper(path[0]);
    rest = path.substr(2);
    // "X:name" is relative to the current directory only when X is the current drive.
    if (rest.empty() || !IsSeparator(rest[0]))
      rest = (drive == Upper(cwd[0]) ? cwd.substr(2) : std::string()) + "\\" + rest;
  } else if (IsSeparator(path[0])) {
    rest = path;
  } else {
    rest = cwd.substr(2) + "\\" + path;
  }
  if (drive < 'A' || drive > 'Z') return false;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string part = rest.substr(start, end - start);
    // Windows drops trailing dots and blanks of a name ("a." is "a"; "..." is ".").
    if (part != "." && part != "..") {
      while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    }
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out(1, drive);
  out += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  // A final separator is kept, as GetFullPathName keeps it.
  if (!parts.empty() && IsSeparator(path.back())) out += '\\';
  if (out.size() >= W_MAX_PATH) return false;
  *full = out;
  return true;
}

namespace {

// A Windows path taken apart for the host: the folder of its drive, its components, and the
// host path they give as written.
struct HostParts {
  std::string base, exact;
  std::vector<std::string> parts;
};

bool SplitForHost(const std::string& windowsPath, HostParts* out) {
  std::string full;
  if (!FullWindowsPath(windowsPath, &full)) return false;
  if (full[0] == 'C') {
    out->base = DriveC();
  } else if (full[0] != 'Z') {
    return false;
  }
  out->exact = out->base;
  for (size_t start = 3; start < full.size();) {
    size_t end = full.find('\\', start);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (ForbiddenInName(part)) return false;
    out->exact += "/" + part;
    out->parts.push_back(std::move(part));
  }
  return true;
}

std::string ParentOfLast(const HostParts& p) {
  return p.exact.substr(0, p.exact.size() - p.parts.back().size() - 1);
}

// Most paths exist as named, or all but their last component do (a file about to be made): one
// look, or one listing of the parent, settles those. Only the rest are resolved component by
// component.
void Resolve(const HostParts& p, std::string* host, bool* absent) {
  *absent = false;
  struct stat st;
  if (p.parts.empty() || lstat(p.exact.c_str(), &st) == 0) {
    *host = p.parts.empty() ? (p.base.empty() ? "/" : p.base) : p.exact;
    return;
  }
  const std::string parent = ParentOfLast(p);
  std::string found;
  std::string out = p.base;
  size_t next = 0;
  bool missing = false;  // below a component that is not there, nothing is to be found
  if (MatchInFolder(parent, p.parts.back(), &found)) {
    out = parent;
    next = p.parts.size();
    missing = found.empty();
    out += "/" + (missing ? p.parts.back() : found);
  }
  for (; next < p.parts.size(); ++next) {
    const std::string& part = p.parts[next];
    const std::string named = out + "/" + part;
    if (missing || lstat(named.c_str(), &st) == 0) {
      out = named;
      continue;
    }
    missing = !MatchInFolder(out, part, &found) || found.empty();
    out += "/" + (missing ? part : found);
  }
  *absent = missing;
  *host = out;
}

}  // namespace

bool HostPath(const std::string& windowsPath, std::string* host, bool* isDriveRoot, bool* absent) {
  HostParts p;
  if (!SplitForHost(windowsPath, &p)) return false;
  if (isDriveRoot) *isDriveRoot = p.parts.empty();
  bool missing = false;
  Resolve(p, host, &missing);
  if (absent) *absent = missing;
  return true;
}

bool HostPathToMake(const std::string& windowsPath, std::string* host, bool* absent) {
  HostParts p;
  if (!SplitForHost(windowsPath, &p)) return false;
  // The kept names of the folder settle a name that is not there, or is there as written,
  // without asking the file system for it. One that is there in another case is looked up as
  // usual, which prefers an entry of the exact name where the folder holds both.
  std::string found;
  if (!p.parts.empty() && MatchInKeptFolder(ParentOfLast(p), p.parts.back(), &found) &&
      (found.empty() || found == p.parts.back())) {
    *host = p.exact;
    *absent = found.empty();
    return true;
  }
  Resolve(p, host, absent);
  return true;
}

std::string WideToHost(const W_WChar* text) { return W_iUtf8(text); }

std::u16string HostToWide(const std::string& text) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    uint32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && c < 0xC0) more = -1;
    if (c >= 0xF8) more = -1;
    if (more > 0) {
      c &= 0x3F >> more;
      for (int i = 0; i < more; ++i) {
        if (p >= end || (*p & 0xC0) != 0x80) {
          more = -1;
          break;
        }
        c = (c << 6) | (*p++ & 0x3F);
      }
    }
    if (more < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

uint64_t FileTimeOf(int64_t seconds, int64_t nanoseconds) {
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  const int64_t since1601 = seconds + kSecondsFrom1601To1970;
  if (since1601 < 0) return 0;
  return static_cast<uint64_t>(since1601) * 10000000u + static_cast<uint64_t>(nanoseconds / 100);
}

}  // namespace kv_posix
