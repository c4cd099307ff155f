// Installer engine: the installation record, a small text file beside the uninstaller that lists
// what the installation made, so that cancelling or uninstalling removes that and nothing else.
//
// The record is INST_RECORD_NAME in the installation directory. Lines end in CR LF; names are
// relative to the installation directory, with backslashes:
//
//   KVINST 1          first line: the format and its version
//   R                 the installation directory itself was made by the installation
//   D data\maps       a directory the installation made
//   F data\maps.cbf   a file the installation wrote (made, or replaced)
//   P 2               the installation made the 2 folders above the installation directory
//   S                 the installation made its Start-menu folder
//
// Version 2 adds, on top of the same first line so that readers of version 1 read it unchanged
// (they pass over lines they do not know):
//
//   V 2               second line: the record carries the lines below
//   C 2 1234 89abcdef data\maps.cbf
//                     the file arrived whole from disk 2 (0: from the data archive or the
//                     medium, by the registration), 1234 bytes, CRC-32 89abcdef
//   E                 the installation was finished and registered
//
// The copy appends each line as soon as it has made the directory or file, so the record is
// complete wherever the copy stops. Disk 1 starts a new record; later disks append to it. A line
// that does not read, or whose name would leave the installation directory, is passed over.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/w_base.h"

inline constexpr const char* INST_RECORD_NAME = "install.lst";
// A record of a few thousand files is some hundred kilobytes; anything far larger is not ours.
inline constexpr size_t INST_RECORD_MAX_BYTES = 16u << 20;
// A path of W_MAX_PATH characters has fewer folders than this.
inline constexpr int INST_RECORD_MAX_PARENTS = W_MAX_PATH / 2;

// 1 when `name`, a path relative to the installation directory, names something below it on
// every Windows: not empty, no drive or stream colon, no leading, doubled or final backslash, no
// forward slash, no "." or ".." component, no component ending in a dot or a blank (Windows drops
// those), no character Windows forbids in names, no device name (CON, NUL, COM1, LPT1 ... with
// or without extension), shorter than W_MAX_PATH. Names from a medium pass this or are refused.
int INST_IsSafeName(const char* name);

// The record version this program writes.
inline constexpr int INST_RECORD_VERSION = 2;
// Disk numbers a "C" line may carry; 0 names the files the registration copies in.
inline constexpr int INST_RECORD_MAX_DISK = 99;

// A file that arrived whole: where from, its size and its CRC-32 (bigfile/bf_crc.h).
struct INST_FileSum {
  std::string name;  // as recorded
  int disk = 0;
  uint64_t size = 0;
  uint32_t crc = 0;
};

// What a record lists.
struct INST_Record {
  int version = 1;
  bool rootMade = false;
  int parentsMade = 0;  // folders made above the installation directory, at most INST_RECORD_MAX_PARENTS
  bool startMenuMade = false;
  bool ended = false;   // the installation was finished (version 2)
  std::vector<std::string> dirs;
  std::vector<std::string> files;
  // By the name's upper-case form (Windows finds names without regard to case): the last line
  // for each name holds, as a later copy replaced the file.
  std::map<std::string, INST_FileSum> sums;
};

// The key of `name` in INST_Record::sums.
std::string INST_RecordKey(const char* name);
// The sum recorded for `name`, or null.
const INST_FileSum* INST_FindSum(const INST_Record& record, const char* name);

// Parses a record's bytes; false when they do not start with the header line.
bool INST_ParseRecord(const uint8_t* bytes, size_t size, INST_Record* out);

// Reading the record of an installation directory (with or without its final backslash).
inline constexpr int INST_RECORD_MISSING = 0;  // there is no record file
inline constexpr int INST_RECORD_READ = 1;
inline constexpr int INST_RECORD_DAMAGED = 2;  // there is one, but it cannot be read or is not ours
int INST_ReadRecord(const char* installDir, INST_Record* out);
// The same from the installation directory open as a tree (platform/w_tree.h): a link standing
// under the record's name is not read (INST_RECORD_DAMAGED).
int INST_ReadRecordIn(W_Handle tree, INST_Record* out);

// Writing, by the copy: lines may be added from several threads. The writer makes the paths it
// is given relative to its root.
struct INST_RecordWriter {
  W_Handle file = 0;
  W_Handle lock = 0;  // a mutex: one line at a time
  char root[W_MAX_PATH] = "";  // the installation directory with its final backslash
  int rootLength = 0;
};
// Opens the record of an existing installation directory. fresh: starts a new record, replacing
// an old one; otherwise appends, starting one when there is none. False when it cannot be made.
bool INST_RecordOpen(INST_RecordWriter* writer, const char* installDir, bool fresh);
// Appends a line for a full path the installation made: kind 'D' (directory) or 'F' (file). The
// root itself gives "R"; a path outside the root is not recorded. False when the write failed.
bool INST_RecordAdd(INST_RecordWriter* writer, char kind, const char* path);
// The same for a path relative to the installation directory.
bool INST_RecordAddBelow(INST_RecordWriter* writer, char kind, const char* relative);
// Appends a line that names no path: "S", or "P" with the count of folders made above the root.
bool INST_RecordNote(INST_RecordWriter* writer, const char* line);
// Appends the "C" line of a file below the installation directory that arrived whole.
bool INST_RecordSum(INST_RecordWriter* writer, const char* relative, int disk, uint64_t size, uint32_t crc);
// Appends the end line: the installation is finished.
bool INST_RecordEnd(INST_RecordWriter* writer);
void INST_RecordClose(INST_RecordWriter* writer);
