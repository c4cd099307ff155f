// Installer engine: checking an installation against its record (the size and CRC-32 of every
// file that arrived whole), and the plan of a copy that only mends: a repair copies what is
// missing or changed, a resumed installation what had not arrived whole before it stopped.
// Every file is read below the installation directory's own handle, never through a link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installer/inst_record.h"
#include "platform/w_base.h"

struct INST_FileItem;

// How a recorded file stands.
inline constexpr int INST_FILE_WHOLE = 0;
inline constexpr int INST_FILE_MISSING = 1;  // nothing there, or a link or a folder in its place
inline constexpr int INST_FILE_CHANGED = 2;  // another size or other bytes

// The size and CRC-32 of the file `relative` below the tree (platform/w_tree.h), read by handle;
// false when it is not a plain file there or does not read to its end.
bool INST_SumFile(W_Handle tree, const char* relative, uint64_t* size, uint32_t* crc);
// Compares the file `relative` below the tree with its sum.
int INST_CheckFile(W_Handle tree, const char* relative, const INST_FileSum& sum);

// 1 when the name lies in a top-level folder the player changes (CFG, SAVES, any letter case):
// such files are neither reported nor mended.
int INST_IsPlayerFile(const char* relative);

// A recorded file that is not whole.
struct INST_Damage {
  std::string name;
  int state;  // INST_FILE_MISSING or INST_FILE_CHANGED
  int disk;   // where it came from (INST_FileSum::disk)
};

// Results of INST_VerifyInstallation.
inline constexpr int INST_VERIFY_WHOLE = 0;
inline constexpr int INST_VERIFY_DAMAGED = 1;
inline constexpr int INST_VERIFY_NO_RECORD = 2;  // no record that can be read: nothing to check against
inline constexpr int INST_VERIFY_NO_FOLDER = 3;  // the folder is refused or cannot be opened

// Checks every file the record of `installDir` gives a sum for, except the player's, in the
// record's name order; *damage lists those not whole. *record (may be null) receives the record.
int INST_VerifyInstallation(const char* installDir, std::vector<INST_Damage>* damage, INST_Record* record = nullptr);

// 1 when the record in `installDir` is of an installation whose copy stopped before its end
// (a record of this version without its end line).
int INST_IsUnfinished(const char* installDir);

// A copy that keeps what is whole: each file of a disk is copied only when the record has no
// sum for it that the file below the installation directory still matches (and the disk's own
// size and checksum agree with). The record is added to, never started anew.
struct INST_CopyPlan {
  const INST_Record* record;
  // A repair: the player's files (INST_IsPlayerFile) stay as they are, even when missing.
  bool keepPlayerFiles;
};

// Whether the plan copies the item. root: the installation directory as a tree; checksum: the
// disk's CRC of the file, when it carries one (null otherwise).
bool INST_PlanCopies(const INST_CopyPlan& plan, W_Handle root, const INST_FileItem& item, const uint32_t* checksum);
