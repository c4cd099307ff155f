// Checking installed files against the record, and the plan of a mending copy.
#include "installer/inst_verify.h"

#include <cstring>
#include <memory>

#include "bigfile/bf_crc.h"
#include "installer/inst_copy.h"
#include "installer/inst_installation.h"
#include "platform/w_file.h"
#include "platform/w_string.h"
#include "platform/w_tree.h"

namespace {

// Large enough that the system reads ahead in long runs, small enough to stay in the cache
// while the checksum passes over it.
constexpr uint32_t kReadPiece = 256u << 10;

// The handle is kept as a void pointer so that unique_ptr can own it; each return after the open
// then closes the file.
struct iFileCloser {
  void operator()(void* file) const { W_FileClose(reinterpret_cast<W_Handle>(file)); }
};
using iOwnedFile = std::unique_ptr<void, iFileCloser>;

}  // namespace

bool INST_SumFile(W_Handle tree, const char* relative, uint64_t* size, uint32_t* crc) {
  const W_Handle opened = W_TreeOpenFile(tree, relative, W_ACCESS_READ);
  if (!opened) return false;
  const iOwnedFile file(reinterpret_cast<void*>(opened));
  *size = W_FileGetSize(opened);
  if (*size == W_INVALID_SIZE) return false;
  static thread_local std::unique_ptr<uint8_t[]> buffer(new uint8_t[kReadPiece]);
  *crc = 0;
  // A file of 600 KB is summed in pieces of 262144, 262144 and 90112 bytes; an empty one skips the
  // loop and succeeds with a sum of 0.
  for (uint64_t left = *size; left > 0;) {
    const uint32_t want = left < kReadPiece ? uint32_t(left) : kReadPiece;
    uint32_t got = 0;
    // A short read is accepted, since only the bytes got are counted off. Zero bytes before the
    // end must fail, or the loop would never finish.
    if (W_FileRead(opened, buffer.get(), want, &got) != W_OK || got == 0) return false;
    *crc = BF_Crc32(*crc, buffer.get(), got);
    left -= got;
  }
  return true;
}

int INST_CheckFile(W_Handle tree, const char* relative, const INST_FileSum& sum) {
  const int kind = W_TreeKind(tree, relative);
  if (kind != W_TREE_FILE) return INST_FILE_MISSING;
  uint64_t size = 0;
  uint32_t crc = 0;
  // A file that is there but cannot be read through counts as changed, so INST_PlanCopies has it
  // copied again.
  return INST_SumFile(tree, relative, &size, &crc) && size == sum.size && crc == sum.crc ? INST_FILE_WHOLE
                                                                                          : INST_FILE_CHANGED;
}

int INST_IsPlayerFile(const char* relative) {
  if (!relative) return 0;
  // Only the part before the first backslash counts: "Saves\a\b" is the player's, "data\cfg\x" is
  // not, and neither is a plain file named CFG.
  const char* cut = std::strchr(relative, '\\');
  if (!cut) return 0;
  const std::string top = INST_RecordKey(std::string(relative, cut).c_str());
  return top == "CFG" || top == "SAVES";
}

int INST_VerifyInstallation(const char* installDir, std::vector<INST_Damage>* damage, INST_Record* out) {
  damage->clear();
  INST_Record scratch;
  INST_Record& record = out ? *out : scratch;
  // Emptied before the first return, so a caller's record never keeps entries of an earlier check.
  record = INST_Record{};
  char root[W_MAX_PATH];
  if (!installDir || !INST_InstallationRoot(installDir, root, sizeof root)) return INST_VERIFY_NO_FOLDER;
  const W_OwnedTree tree(W_TreeOpen(root));
  if (!tree) return INST_VERIFY_NO_FOLDER;
  if (INST_ReadRecordIn(tree.get(), &record) != INST_RECORD_READ) return INST_VERIFY_NO_RECORD;
  for (const auto& [key, sum] : record.sums) {
    if (INST_IsPlayerFile(sum.name.c_str())) continue;
    const int state = INST_CheckFile(tree.get(), sum.name.c_str(), sum);
    if (state != INST_FILE_WHOLE) damage->push_back({sum.name, state, sum.disk});
  }
  return damage->empty() ? INST_VERIFY_WHOLE : INST_VERIFY_DAMAGED;
}

int INST_IsUnfinished(const char* installDir) {
  char root[W_MAX_PATH];
  if (!installDir || !INST_InstallationRoot(installDir, root, sizeof root)) return 0;
  const W_OwnedTree tree(W_TreeOpen(root));
  INST_Record record;
  // A record of an older version is never reported as unfinished, whatever its end flag says.
  return tree && INST_ReadRecordIn(tree.get(), &record) == INST_RECORD_READ && record.version >= INST_RECORD_VERSION &&
         !record.ended;
}

bool INST_PlanCopies(const INST_CopyPlan& plan, W_Handle root, const INST_FileItem& item, const uint32_t* checksum) {
  if (plan.keepPlayerFiles && INST_IsPlayerFile(item.destName)) return false;
  const INST_FileSum* sum = plan.record ? INST_FindSum(*plan.record, item.destName) : nullptr;
  // These cheap comparisons come first, because the check below reads the installed file. Recorded
  // 100 bytes against 120 on the disk means a copy at once; without a disk checksum the size alone
  // is compared here.
  if (!sum || sum->size != item.size || (checksum && *checksum != sum->crc)) return true;
  return INST_CheckFile(root, item.destName, *sum) != INST_FILE_WHOLE;
}
