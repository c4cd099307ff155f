// The copy's worker thread: reads one disk's files in chunks of up to 64 KB and hands them to the
// lanes behind it (inst_write_behind.h), which expand and check them, make or take the targets,
// write them and publish the progress. Also the making of target files with their folders.
#include <cstring>
#include <memory>
#include <string>

#include "bigfile/bigfile.h"
#include "installer/inst_copy.h"
#include "installer/inst_installation.h"
#include "installer/inst_record.h"
#include "installer/inst_verify.h"
#include "installer/inst_write_behind.h"
#include "platform/w_file.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"
#include "platform/w_tree.h"

namespace {

// The list's keys are its positions (INST_AddFileItem), so once its key index is built an item is
// found by key in log time, where W_ListGet would walk to its position from the head. The item
// holds a reference until it is given back.
const INST_FileItem* iTakeItem(INST_FileList* list, uint32_t position) {
  uintptr_t data = 0;
  return W_ListFind(list, position, &data) == W_OK ? reinterpret_cast<const INST_FileItem*>(data) : nullptr;
}

void iGiveBack(INST_FileList* list, uint32_t position) { W_ListRelease(list, position); }

class iCopyWorker {
 public:
  explicit iCopyWorker(const INST_CopyParams& params) : p_(params) {}

  // Everything after the parameters were taken: the copy, then the end state.
  void Run(const INST_Refusal* refusal) {
    int32_t failure = INST_COPY_FAIL_NONE;
    if (refusal) {
      failure = Fail(refusal->name, refusal->failure);
    } else if (!p_.fileList) {
      failure = INST_COPY_FAIL_MEMORY;
    } else {
      failure = CopyAll();
    }
    INST_RecordClose(&record_);
    if (failure != INST_COPY_FAIL_NONE) {
      Publish([&] {
        *p_.state = INST_COPY_ERROR;
        *p_.failure = failure;
      });
    } else if (!INST_CopyCancel.load()) {
      Publish([&] { *p_.state = INST_COPY_DONE; });
    }
  }

  const INST_CopyParams& Params() const { return p_; }

 private:
  template <typename F>
  void Publish(F change) {
    W_MutexLock(p_.progressMutex, W_INFINITE);
    change();
    W_MutexUnlock(p_.progressMutex);
  }

  int32_t CopyAll() {
    const int length = W_StrCopyN(prefix_, sizeof prefix_, p_.destDir ? p_.destDir : "");
    if (length <= 0 || (prefix_[length - 1] != '\\' && W_StrCopyN(prefix_ + length, sizeof prefix_ - length, "\\") < 0))
      return Fail(INST_RECORD_NAME, INST_COPY_FAIL_TARGET);
    if (const INST_FileItem* item = FirstWithoutTarget()) return Fail(item->destName, INST_COPY_FAIL_LONG_NAME);
    // The installation directory holds the record, so it is made first; made now, it is ours,
    // and so are the folders made above it. One that holds only what an earlier removal kept of
    // this product is its own as well.
    const int made = INST_MakeDirectories(prefix_, nullptr);
    // Everything below it is made from its handle, never through a link.
    root_ = std::make_unique<W_OwnedTree>(W_TreeOpen(prefix_));
    if (!*root_) return Fail(prefix_, IsLink(prefix_) ? INST_COPY_FAIL_LINK : INST_COPY_FAIL_TARGET);
    // A mending copy adds to the record of what is there.
    const bool fresh = p_.diskNumber == 1 && !p_.plan;
    const bool rootOwned = made > 0 || (fresh && INST_HoldsOnlyKeptFolders(prefix_));
    char parents[16];
    W_Format(parents, sizeof parents, "P %d", made - 1);
    if (!INST_RecordOpen(&record_, prefix_, fresh) || (rootOwned && !INST_RecordAdd(&record_, 'D', prefix_)) ||
        (made > 1 && !INST_RecordNote(&record_, parents))) {
      const bool link = W_TreeKind(root_->get(), INST_RECORD_NAME) == W_TREE_LINK;
      return Fail(INST_RECORD_NAME, link ? INST_COPY_FAIL_LINK : INST_COPY_FAIL_TARGET);
    }

    // From here until Finish the progress of the files is the writer's, and the record is shared
    // with it.
    INST_iWriteBehind writer(p_, root_->get(), &record_);
    if (!writer.Start()) return INST_COPY_FAIL_MEMORY;
    int32_t failure = INST_COPY_FAIL_NONE;
    const INST_FileItem* failed = nullptr;
    for (uint32_t position = 0; !INST_CopyCancel.load() && !stopped_; ++position) {
      const INST_FileItem* item = iTakeItem(p_.fileList, position);
      if (!item) break;
      failure = CopyItem(writer, *item);
      // The item stays in the list until the list goes, so the writer may still be using it.
      iGiveBack(p_.fileList, position);
      if (failure != INST_COPY_FAIL_NONE) {
        failed = item;
        break;
      }
    }
    // The writer's failure comes first: it lies at or before the file the reading stopped in.
    const int32_t written = writer.Finish();
    if (written != INST_COPY_FAIL_NONE) return written;
    return failed ? Fail(failed->destName, failure) : INST_COPY_FAIL_NONE;
  }

  // The first item whose target path does not fit below the installation directory, or null:
  // such a disk is refused before anything is made.
  const INST_FileItem* FirstWithoutTarget() {
    char path[W_MAX_PATH];
    for (uint32_t position = 0;; ++position) {
      const INST_FileItem* item = iTakeItem(p_.fileList, position);
      if (!item) return nullptr;
      const bool fits = INST_iTargetPath(path, prefix_, *item);
      iGiveBack(p_.fileList, position);  // the list keeps the item until it goes
      if (!fits) return item;
    }
  }

  int32_t Fail(const char* name, int32_t failure) {
    Publish([&] { W_StrCopyN(p_.currentName, W_MAX_PATH, name); });
    return failure;
  }

  // Makes the file's target ahead of its bytes when nothing stands under its name yet: a copy
  // that stops before the file's turn then removes only what it made. Anything else (a file
  // there from before, the same file named twice in the list, a target that cannot be made) is
  // left to the write turn, which makes or replaces it in order or says why it cannot.
  W_Handle MakeNewTarget(const INST_FileItem& item) {
    W_Handle target = 0;
    return INST_iMakeTarget(root_->get(), item.destName, &record_, true, &target) == INST_COPY_FAIL_NONE ? target : 0;
  }

  // Whether the installation directory itself (with its final backslash) is a link.
  static bool IsLink(const char* dir) {
    const uint32_t attributes = W_GetFileAttributes(std::string(dir, std::strlen(dir) - 1).c_str());
    return attributes != W_INVALID_ATTRIBUTES && (attributes & W_ATTR_REPARSE_POINT);
  }

  // Reads the file chunk by chunk into the free buffers of the lanes behind. A block-stored
  // file goes as its block streams, which the lanes expand; whatever BigFile cannot hand over
  // so (other storage, odd blocks) is read, and expanded, here. A read failure hands its chunk on
  // as failed: the target goes, whatever of it was written or stood there.
  int32_t CopyItem(INST_iWriteBehind& writer, const INST_FileItem& item) {
    const BF_Handle source = item.archived ? BF_OpenArchived(item.srcName, 0) : BF_Open(item.srcName, 0);
    if (!source) return INST_COPY_FAIL_SOURCE;
    // The checksum is taken on the bytes as they pass, so a damaged medium costs no second read.
    uint32_t expected = 0;
    const bool checked = BF_GetChecksum(source, &expected) != 0;
    if (p_.plan && !PlanCopies(item, checked ? &expected : nullptr)) {
      BF_Close(source);
      return INST_COPY_FAIL_NONE;
    }
    uint32_t remaining = item.size;
    int32_t failure = INST_COPY_FAIL_NONE;
    // An empty file goes over as one chunk of no bytes: its target is made all the same.
    for (bool first = true; first || (remaining > 0 && failure == INST_COPY_FAIL_NONE); first = false) {
      INST_iChunk* chunk = INST_CopyCancel.load() ? nullptr : writer.Acquire();
      if (!chunk) {
        stopped_ = true;  // a cancel, or the writer failed: it says which in Finish
        break;
      }
      const uint32_t room = remaining < INST_COPY_CHUNK ? remaining : INST_COPY_CHUNK;
      uint32_t bytes = 0, packed = 0;
      int got = 1;
      chunk->blocks = 0;
      while (bytes < room && chunk->blocks < INST_CHUNK_BLOCKS && got == 1) {
        BF_StoredBlock& block = chunk->block[chunk->blocks];
        got = BF_ReadStoredBlock(source, chunk->packed + packed, INST_COPY_PACKED - packed, room - bytes, &block);
        if (got != 1) break;
        ++chunk->blocks;
        packed += block.compressed;
        bytes += block.expanded;
      }
      // A block that only did not fit starts the next chunk; what BigFile could not hand over as
      // streams (or one block larger than a chunk) fills the chunk here.
      if (bytes < room && (got == 0 || bytes == 0)) {
        const uint32_t rest = room - bytes;
        if (BF_Read(source, chunk->data + bytes, rest) != rest) failure = INST_COPY_FAIL_READ;
        bytes = room;
      }
      remaining -= bytes;
      chunk->bytes = bytes;
      chunk->item = &item;
      chunk->opens = first;
      // Made here, in file order, a target's making overlaps the write turn's writing of the
      // files before it. That pays for a file of one chunk, which costs more to make than to
      // expand, and for one whose bytes were read here, which left the lanes idle; a larger
      // file's making is left to the write turn, where it overlaps the lanes' expanding.
      chunk->target = first && (chunk->blocks == 0 || remaining == 0) ? MakeNewTarget(item) : 0;
      chunk->closes = remaining == 0;
      chunk->checked = checked;
      chunk->expected = expected;
      chunk->failure = failure;
      writer.Submit();
    }
    BF_Close(source);
    return failure;
  }

  // Whether the plan wants the item; one it leaves counts as copied. The running program is
  // never its own target: a repair started from the installation leaves its uninstaller be.
  bool PlanCopies(const INST_FileItem& item, const uint32_t* checksum) {
    char target[W_MAX_PATH];
    const bool itself = INST_iTargetPath(target, prefix_, item) && INST_RecordKey(target) == INST_RecordKey(item.srcName);
    if (!itself && INST_PlanCopies(*p_.plan, root_->get(), item, checksum)) return true;
    Publish([&] { *p_.totalDone += item.size; });
    return false;
  }

  INST_CopyParams p_;
  char prefix_[W_MAX_PATH] = "";
  std::unique_ptr<W_OwnedTree> root_;  // the installation directory, once made
  INST_RecordWriter record_;
  bool stopped_ = false;
};

}  // namespace

uint32_t INST_CopyThread(void* argument) {
  const auto* params = static_cast<const INST_CopyParams*>(argument);
  iCopyWorker worker(*params);
  const INST_CopyParams& p = worker.Params();
  // The refusal lives with the starter, as the record does: keep a copy.
  INST_Refusal refusal;
  const bool refused = p.refusal != nullptr;
  if (refused) refusal = *p.refusal;

  uint64_t total = 0;
  uint32_t count = 0;
  // Without memory for the index, the look-ups walk the list instead: slower, not wrong.
  if (p.fileList) W_ListBuildIndex(p.fileList);
  if (p.fileList && W_ListCount(p.fileList, &count) == W_OK) {
    for (uint32_t i = 0; i < count; ++i) {
      const INST_FileItem* item = iTakeItem(p.fileList, i);
      if (!item) break;
      total += item->size;
      iGiveBack(p.fileList, i);
    }
  }
  W_MutexLock(p.progressMutex, W_INFINITE);
  p.currentName[0] = 0;
  *p.state = INST_COPY_RUNNING;
  *p.totalDone = 0;
  *p.fileDone = 0;
  *p.fileSize = 0;
  *p.totalSize = total;
  *p.failure = INST_COPY_FAIL_NONE;
  W_MutexUnlock(p.progressMutex);
  INST_CopyCancel.store(0);
  W_EventSet(p.startedEvent, 1);  // from here on *params may vanish

  worker.Run(refused ? &refusal : nullptr);
  // The worker owns the list however the copy ended.
  if (p.fileList) W_ListDestroy(p.fileList, 1, 0);
  return 1;
}

int INST_MakeDirectories(const char* dir, INST_RecordWriter* record) {
  char cut[W_MAX_PATH];
  if (!dir || W_StrCopyN(cut, sizeof cut, dir) < 0) return 0;
  int made = 0;
  for (size_t i = 2, n = std::strlen(cut); i < n; ++i) {
    if (cut[i] != '\\' || cut[i - 1] == ':') continue;
    cut[i] = 0;
    const bool madeHere = W_DirCreate(cut, nullptr) == W_OK;
    made = madeHere ? made + 1 : 0;
    if (madeHere && record) INST_RecordAdd(record, 'D', cut);
    cut[i] = '\\';
  }
  return made;
}

namespace {

// Makes each missing folder of `folder` (relative, below the root) from the top, recording those
// it makes. INST_COPY_FAIL_LINK when something other than a folder stands in the way.
int32_t iMakeFolders(W_Handle root, const std::string& folder, INST_RecordWriter* record) {
  for (size_t cut = folder.find('\\');; cut = folder.find('\\', cut + 1)) {
    const std::string part = folder.substr(0, cut);
    int exists = 0;
    if (W_TreeMakeFolder(root, part.c_str(), &exists) == W_OK) {
      if (record) INST_RecordAddBelow(record, 'D', part.c_str());
    } else if (!exists) {
      return W_TreeKind(root, part.c_str()) == W_TREE_NOTHING ? INST_COPY_FAIL_TARGET : INST_COPY_FAIL_LINK;
    }
    if (cut == std::string::npos) return INST_COPY_FAIL_NONE;
  }
}

}  // namespace

W_Handle INST_CreateFileBelow(W_Handle root, const char* relative, INST_RecordWriter* record, bool onlyNew,
                              int32_t* failure) {
  W_Handle file = W_TreeCreateFile(root, relative, onlyNew);
  int32_t why = INST_COPY_FAIL_TARGET;
  if (!file && relative) {
    const std::string name = relative;
    const size_t cut = name.find_last_of('\\');
    const int kind = W_TreeKind(root, relative);
    if (kind == W_TREE_LINK) {
      why = INST_COPY_FAIL_LINK;
    } else if (kind == W_TREE_NOTHING && cut != std::string::npos) {
      // Tried again even when no folder was made here: another thread of the copy may have made it.
      why = iMakeFolders(root, name.substr(0, cut), record);
      if (why == INST_COPY_FAIL_NONE) file = W_TreeCreateFile(root, relative, onlyNew);
      if (!file && why == INST_COPY_FAIL_NONE) why = INST_COPY_FAIL_TARGET;
    }
  }
  if (failure) *failure = file ? INST_COPY_FAIL_NONE : why;
  return file;
}
