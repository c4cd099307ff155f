// The installation record: safe relative names, and the record file's writing and reading.
#include "installer/inst_record.h"

#include <cstring>

#include "platform/w_file.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"
#include "platform/w_tree.h"

namespace {

// INST_ParseRecord refuses a file whose first line is not exactly this text.
constexpr char kHeader[] = "KVINST 1";

char iUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$: Windows opens the device whatever
// extension follows and whatever directory the name stands in.
bool iIsDeviceName(const char* part, size_t length) {
  // The base name ends at the first dot, and blanks before that dot do not count: "CON .txt" is
  // cut to "CON " and then to "CON".
  size_t base = 0;
  while (base < length && part[base] != '.') ++base;
  while (base > 0 && part[base - 1] == ' ') --base;
  // Seven characters and the final zero hold the longest device name, CONOUT$; a longer base name
  // cannot be a device.
  char upper[8] = "";
  if (base >= sizeof upper) return false;
  for (size_t i = 0; i < base; ++i) upper[i] = iUpper(part[i]);
  upper[base] = 0;
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices)
    if (std::strcmp(upper, device) == 0) return true;
  return base == 4 && (std::strncmp(upper, "COM", 3) == 0 || std::strncmp(upper, "LPT", 3) == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

bool iIsSafePart(const char* part, size_t length) {
  if (length == 0) return false;                                     // leading, doubled or final "\"
  if (part[length - 1] == '.' || part[length - 1] == ' ') return false;  // also "." and ".."
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    // `c` is not zero here, as the first test takes it; strchr would otherwise find the list's own
    // final zero. Refusing ":" keeps out drives and named streams, refusing "/" keeps out a second
    // separator.
    if (c < 0x20 || std::strchr("<>:\"/|?*", c)) return false;
  }
  return !iIsDeviceName(part, length);
}

// The record file's path in `path` (W_MAX_PATH bytes); false when it does not fit.
bool iRecordPath(char* path, const char* installDir) {
  // An empty directory gives 0 and one that is too long a negative number; neither may go on to
  // path[length - 1].
  const int length = W_StrCopyN(path, W_MAX_PATH, installDir);
  if (length <= 0) return false;
  const char* separator = path[length - 1] == '\\' ? "" : "\\";
  return W_Format(path + length, W_MAX_PATH - length, "%s%s", separator, INST_RECORD_NAME) >= 0;
}

// A decimal number of at most `digits` digits at text[at...] up to a blank; at moves past the blank.
bool iNumberField(const std::string& text, size_t& at, int base, int digits, uint64_t* out) {
  uint64_t value = 0;
  int count = 0;
  for (; at < text.size() && text[at] != ' '; ++at, ++count) {
    const char c = text[at];
    // Hexadecimal digits are read in lower case only, as INST_RecordSum writes them with %08x.
    // "1f" in base 16 gives 1, then 1 * 16 + 15 = 31.
    int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0 || count == digits) return false;
    value = value * uint64_t(base) + uint64_t(digit);
  }
  // Refuses an empty field, and one that runs to the end of the line, since a further field or the
  // name must follow the blank.
  if (count == 0 || at == text.size()) return false;
  ++at;
  *out = value;
  return true;
}

// "C disk size crc name"; false when it does not read.
bool iParseSum(const std::string& line, INST_FileSum* out) {
  // Starts behind "C ". "C 1 2048 0000beef DATA\A B.BIN" gives disk 1, size 2048, crc 0xbeef, and
  // the rest as the name; the name stands last so that it may hold blanks.
  size_t at = 2;
  uint64_t disk = 0, size = 0, crc = 0;
  if (!iNumberField(line, at, 10, 2, &disk) || !iNumberField(line, at, 10, 20, &size) ||
      !iNumberField(line, at, 16, 8, &crc))
    return false;
  out->name = line.substr(at);
  out->disk = int(disk);
  out->size = size;
  out->crc = uint32_t(crc);
  // A zero byte inside the name would end c_str() early, and INST_IsSafeName would judge only the
  // part before it.
  return out->name.find('\0') == std::string::npos && INST_IsSafeName(out->name.c_str());
}

bool iWriteText(W_Handle file, const char* text) {
  return W_FileWrite(file, text, static_cast<uint32_t>(std::strlen(text))) == W_OK;
}

}  // namespace

// Checks the name component by component: "DATA\A.BIN" passes as "DATA" and "A.BIN". "..\X" fails
// on its final dot, "C:\X" on the colon, and "\X" on the empty first component, so an accepted
// name is relative and cannot climb out of its folder.
int INST_IsSafeName(const char* name) {
  if (!name) return 0;
  const size_t length = std::strlen(name);
  if (length == 0 || length >= W_MAX_PATH) return 0;
  for (size_t start = 0;;) {
    size_t end = start;
    while (end < length && name[end] != '\\') ++end;
    if (!iIsSafePart(name + start, end - start)) return 0;
    // Reached only after the last component has passed; "DATA\" leads to one more round with
    // length 0 and is refused.
    if (end == length) return 1;
    start = end + 1;
  }
}

// Only a missing or wrong header fails the whole record. Any other line that does not read is
// passed over, so one bad line does not cost the rest. Lines behind an "E" are still taken in.
bool INST_ParseRecord(const uint8_t* bytes, size_t size, INST_Record* out) {
  *out = INST_Record{};
  const char* text = reinterpret_cast<const char*>(bytes);
  bool first = true;
  for (size_t start = 0; start < size;) {
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    size_t stop = end;
    // Lines ending in "\n" alone read the same as those ending in "\r\n".
    if (stop > start && text[stop - 1] == '\r') --stop;
    const std::string line(text + start, stop - start);
    start = end + 1;
    if (first) {
      if (line != kHeader) return false;
      first = false;
    } else if (line == "V 2") {
      out->version = 2;
    } else if (line == "E") {
      out->ended = true;
    } else if (line.size() > 2 && line.compare(0, 2, "C ") == 0) {
      INST_FileSum sum;
      // A later sum for the same name, in any ASCII letter case, replaces the earlier one, so a
      // file recorded twice keeps its latest sum.
      if (iParseSum(line, &sum)) out->sums[INST_RecordKey(sum.name.c_str())] = sum;
    } else if (line == "R") {
      out->rootMade = true;
    } else if (line == "S") {
      out->startMenuMade = true;
    } else if (line.size() > 2 && line.compare(0, 2, "P ") == 0) {
      int32_t count = 0;
      if (W_StrToInt(&count, line.c_str() + 2) == W_OK && count > 0 && count <= INST_RECORD_MAX_PARENTS)
        out->parentsMade = count;
    } else if (line.size() > 2 && (line[0] == 'D' || line[0] == 'F') && line[1] == ' ' &&
               line.find('\0') == std::string::npos && INST_IsSafeName(line.c_str() + 2)) {
      (line[0] == 'D' ? out->dirs : out->files).push_back(line.substr(2));
    }
  }
  // `first` is still set only when the input was empty.
  return !first;
}

// Only ASCII letters are folded; other bytes stay as they are. A null name gives the empty key.
std::string INST_RecordKey(const char* name) {
  std::string key = name ? name : "";
  for (char& c : key) c = iUpper(c);
  return key;
}

// The result points into `record` and must not be used after the record is changed or gone.
const INST_FileSum* INST_FindSum(const INST_Record& record, const char* name) {
  const auto found = record.sums.find(INST_RecordKey(name));
  return found == record.sums.end() ? nullptr : &found->second;
}

namespace {

// Takes over the handle and closes it whether or not the reading succeeds. An empty file counts as
// damaged, because it lacks the header.
int iReadRecordFile(W_Handle file, INST_Record* out) {
  const uint64_t size = W_FileGetSize(file);
  std::string bytes;
  // The size is checked before the buffer is made, so a huge file is refused without asking for
  // its memory.
  bool ok = size != W_INVALID_SIZE && size <= INST_RECORD_MAX_BYTES;
  if (ok) bytes.resize(static_cast<size_t>(size));
  for (size_t done = 0; ok && done < bytes.size();) {
    uint32_t got = 0;
    // A read may give less than was asked, hence the loop; one that gives nothing ends it as
    // damaged, as it would otherwise go round forever.
    ok = W_FileRead(file, &bytes[done], static_cast<uint32_t>(bytes.size() - done), &got) == W_OK && got > 0;
    done += got;
  }
  W_FileClose(file);
  if (!ok || !INST_ParseRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out)) {
    *out = INST_Record{};
    return INST_RECORD_DAMAGED;
  }
  return INST_RECORD_READ;
}

}  // namespace

int INST_ReadRecord(const char* installDir, INST_Record* out) {
  *out = INST_Record{};
  char path[W_MAX_PATH];
  if (!installDir || !iRecordPath(path, installDir)) return INST_RECORD_MISSING;
  // Asked before opening, so that a record that exists but cannot be opened is reported as
  // damaged, not as missing.
  if (W_GetFileAttributes(path) == W_INVALID_ATTRIBUTES) return INST_RECORD_MISSING;
  const W_Handle file = W_FileOpen(path, W_ACCESS_READ, W_OPEN_SEQUENTIAL);
  return file ? iReadRecordFile(file, out) : INST_RECORD_DAMAGED;
}

int INST_ReadRecordIn(W_Handle tree, INST_Record* out) {
  *out = INST_Record{};
  const int kind = W_TreeKind(tree, INST_RECORD_NAME);
  if (kind == W_TREE_NOTHING) return INST_RECORD_MISSING;
  // Something that stands under the record's name but is not a file counts as damaged, not as
  // missing.
  const W_Handle file = kind == W_TREE_FILE ? W_TreeOpenFile(tree, INST_RECORD_NAME, W_ACCESS_READ) : 0;
  return file ? iReadRecordFile(file, out) : INST_RECORD_DAMAGED;
}

// The writer must be zeroed or hold valid handles, since whatever it still has open is closed
// first. On success both file and lock are set, on failure neither.
bool INST_RecordOpen(INST_RecordWriter* writer, const char* installDir, bool fresh) {
  INST_RecordClose(writer);
  char path[W_MAX_PATH];
  if (!installDir || !iRecordPath(path, installDir)) return false;
  // The root is the record's own folder, with its final backslash. The record is opened from
  // the folder's handle, so a link standing under its name is refused rather than written through.
  writer->rootLength = W_GetPath(writer->root, sizeof writer->root, path);
  const W_Handle tree = W_TreeOpen(writer->root);
  if (!tree) return false;
  if (!fresh) {
    writer->file = W_TreeOpenFile(tree, INST_RECORD_NAME, W_ACCESS_READ | W_ACCESS_WRITE);
    // New lines go behind the old ones. If the end cannot be reached, the file is closed and the
    // creation below is tried instead.
    if (writer->file && W_FileSeek(writer->file, 0, W_SEEK_END) == W_INVALID_SIZE) INST_RecordClose(writer);
  }
  if (!writer->file) writer->file = W_TreeCreateFile(tree, INST_RECORD_NAME, 0);
  W_TreeClose(tree);
  // The header is written only to a fresh or empty file; an existing record keeps its own. It goes
  // out through iWriteText because INST_RecordNote needs the lock, which is not made yet.
  if (!writer->file || (fresh || W_FileGetSize(writer->file) == 0 ? !iWriteText(writer->file, kHeader) ||
                                                                     !iWriteText(writer->file, "\r\nV 2\r\n")
                                                                   : false)) {
    INST_RecordClose(writer);
    return false;
  }
  // Made once the file is in hand, so that no fallback above closes it again.
  if ((writer->lock = W_MutexCreate(0))) return true;
  INST_RecordClose(writer);
  return false;
}

bool INST_RecordAddBelow(INST_RecordWriter* writer, char kind, const char* relative) {
  char line[W_MAX_PATH + 8];
  return relative && *relative && W_Format(line, sizeof line, "%c %s", kind, relative) >= 0 &&
         INST_RecordNote(writer, line);
}

// With the root "C:\Game\" (length 8), "C:\Game" and "C:\Game\" are noted as "R", and
// "C:\Game\DATA" as its kind and "DATA". "C:\Games" differs at index 7 and is not noted. The
// comparison heeds letter case, so `path` must be spelled as the root is; a path outside it
// returns true with nothing written.
bool INST_RecordAdd(INST_RecordWriter* writer, char kind, const char* path) {
  if (!writer->file || !path) return false;
  const int root = writer->rootLength;
  const bool inRoot = std::strncmp(path, writer->root, root - 1) == 0;
  if (inRoot && (path[root - 1] == 0 || (path[root - 1] == '\\' && path[root] == 0))) return INST_RecordNote(writer, "R");
  if (std::strncmp(path, writer->root, root) == 0 && path[root]) return INST_RecordAddBelow(writer, kind, path + root);
  return true;  // above the installation directory: not the installation's to remove
}

bool INST_RecordNote(INST_RecordWriter* writer, const char* line) {
  if (!writer->file || !line) return false;
  // Has room for the longest line INST_RecordSum builds together with its line end.
  char ended[W_MAX_PATH + 64];
  if (W_Format(ended, sizeof ended, "%s\r\n", line) < 0) return false;
  // The line is complete before the lock is taken and goes out in one write, so lines from several
  // threads do not mix.
  W_MutexLock(writer->lock, W_INFINITE);
  const bool written = iWriteText(writer->file, ended);
  W_MutexUnlock(writer->lock);
  return written;
}

// The fields stand in the order iParseSum reads them. The largest 64-bit size has 20 digits and
// the crc 8, which are the limits set there.
bool INST_RecordSum(INST_RecordWriter* writer, const char* relative, int disk, uint64_t size, uint32_t crc) {
  char line[W_MAX_PATH + 48];
  return relative && *relative && disk >= 0 && disk <= INST_RECORD_MAX_DISK &&
         W_Format(line, sizeof line, "C %d %llu %08x %s", disk, static_cast<unsigned long long>(size), crc, relative) >= 0 &&
         INST_RecordNote(writer, line);
}

// Writes the mark only; the file stays open until INST_RecordClose.
bool INST_RecordEnd(INST_RecordWriter* writer) { return INST_RecordNote(writer, "E"); }

void INST_RecordClose(INST_RecordWriter* writer) {
  if (writer->file) W_FileClose(writer->file);
  if (writer->lock) W_MutexClose(writer->lock);
  // Zeroed so that a second call does nothing and INST_RecordNote refuses further lines.
  writer->file = writer->lock = 0;
}
