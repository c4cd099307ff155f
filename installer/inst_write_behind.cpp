// The stages behind a disk's copy, each on a thread of its own (inst_write_behind.h).
//
// The ring is guarded by one mutex with manual-reset events: `ready` of a stage wakes it (there
// is something to take, or the side before it is done), `freed` the worker (a buffer came free,
// or the writer stopped taking). A side that finds nothing to do says so, resets its event under
// the mutex and waits; the side before it sets the event under the mutex once a batch is ready,
// and only when it is waiting, so no wake-up is lost and a copy that never waits makes no event
// calls. The worker's end, the expander's end and the writer's stop wake the next side at once.
#include "installer/inst_write_behind.h"

#include "bigfile/bf_crc.h"
#include "bigfile/lzw/lzw.h"
#include "installer/inst_record.h"
#include "platform/w_file.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"

INST_iWriteBehind::INST_iWriteBehind(const INST_CopyParams& params, const char* prefix, INST_RecordWriter* record)
    : params_(params), prefix_(prefix), record_(record) {}

INST_iWriteBehind::~INST_iWriteBehind() {
  Finish();
  W_Free(buffers_);
  LZW_DestroyDecoder(decoder_);
  for (W_Handle event : ready_)
    if (event) W_EventClose(event);
  if (freed_) W_EventClose(freed_);
  if (lock_) W_MutexClose(lock_);
}

bool INST_iWriteBehind::Start() {
  constexpr uint32_t kSlotBytes = INST_COPY_CHUNK + INST_COPY_PACKED;
  buffers_ = static_cast<uint8_t*>(W_AllocNamed(INST_WRITE_SLOTS * kSlotBytes, "Copy block", W_TAG_INST));
  decoder_ = LZW_CreateOwnDecoder();
  lock_ = W_MutexCreate(0);
  freed_ = W_EventCreate(0);
  for (W_Handle& event : ready_) event = W_EventCreate(0);
  if (!buffers_ || !decoder_ || !lock_ || !freed_ || !ready_[kExpand] || !ready_[kWrite]) return false;
  for (uint32_t i = 0; i < INST_WRITE_SLOTS; ++i) {
    slots_[i].data = buffers_ + i * kSlotBytes;
    slots_[i].packed = slots_[i].data + INST_COPY_CHUNK;
  }
  threads_[kWrite] = W_ThreadCreate(iWriteThread, this);
  if (!threads_[kWrite]) return false;
  threads_[kExpand] = W_ThreadCreate(iExpandThread, this);
  if (threads_[kExpand]) return true;
  // The writer learns that nothing comes from an expander that never ran.
  W_MutexLock(lock_, W_INFINITE);
  expanded_ = true;
  W_EventSet(ready_[kWrite], 1);
  W_MutexUnlock(lock_);
  return false;
}

// ---- The worker's side -----------------------------------------------------------------------

INST_iChunk* INST_iWriteBehind::Acquire() {
  if (!threads_[kExpand]) return nullptr;
  W_MutexLock(lock_, W_INFINITE);
  while (submitted_ - done_[kWrite] == INST_WRITE_SLOTS && !halted_) {
    workerWaits_ = true;
    W_EventSet(freed_, 0);
    W_MutexUnlock(lock_);
    W_EventWait(freed_, W_INFINITE);
    W_MutexLock(lock_, W_INFINITE);
    workerWaits_ = false;
  }
  INST_iChunk* slot = halted_ ? nullptr : &slots_[submitted_ % INST_WRITE_SLOTS];
  W_MutexUnlock(lock_);
  return slot;
}

void INST_iWriteBehind::Submit() {
  W_MutexLock(lock_, W_INFINITE);
  ++submitted_;
  if (waits_[kExpand] && Ready(kExpand) >= INST_WRITE_BATCH) W_EventSet(ready_[kExpand], 1);
  W_MutexUnlock(lock_);
}

int32_t INST_iWriteBehind::Finish() {
  if (!threads_[kWrite]) return failure_;
  W_MutexLock(lock_, W_INFINITE);
  closing_ = true;
  W_EventSet(ready_[kExpand], 1);
  W_MutexUnlock(lock_);
  // The expander ends first and tells the writer so on its way out.
  for (W_Handle& thread : threads_) {
    if (!thread) continue;
    W_ThreadWait(thread, W_INFINITE);
    W_ThreadClose(thread);
    thread = 0;
  }
  return failure_;  // the threads' end orders their writes before this read
}

// ---- The ring, for the stages ----------------------------------------------------------------

// Under lock_: chunks handed to the stage that it has not dealt with.
uint32_t INST_iWriteBehind::Ready(Stage stage) const {
  return (stage == kExpand ? submitted_ : done_[kExpand]) - done_[stage];
}

// The stage's next chunk, waiting until there is one; null once the side before it is done and
// everything it gave was taken. *halted: the writer takes nothing more.
INST_iChunk* INST_iWriteBehind::Next(Stage stage, bool* halted) {
  W_MutexLock(lock_, W_INFINITE);
  auto ended = [&] { return stage == kExpand ? closing_ : expanded_; };
  while (Ready(stage) == 0 && !ended()) {
    waits_[stage] = true;
    W_EventSet(ready_[stage], 0);
    W_MutexUnlock(lock_);
    W_EventWait(ready_[stage], W_INFINITE);
    W_MutexLock(lock_, W_INFINITE);
    waits_[stage] = false;
  }
  INST_iChunk* slot = Ready(stage) > 0 ? &slots_[done_[stage] % INST_WRITE_SLOTS] : nullptr;
  *halted = halted_;
  W_MutexUnlock(lock_);
  return slot;
}

void INST_iWriteBehind::Release(Stage stage) {
  W_MutexLock(lock_, W_INFINITE);
  ++done_[stage];
  if (stage == kExpand) {
    if (waits_[kWrite] && Ready(kWrite) >= INST_WRITE_BATCH) W_EventSet(ready_[kWrite], 1);
  } else if (workerWaits_ && submitted_ - done_[kWrite] <= INST_WRITE_SLOTS - INST_WRITE_BATCH) {
    W_EventSet(freed_, 1);
  }
  W_MutexUnlock(lock_);
}

void INST_iWriteBehind::Halt() {
  W_MutexLock(lock_, W_INFINITE);
  halted_ = true;
  W_EventSet(freed_, 1);
  W_MutexUnlock(lock_);
}

// ---- The expander ----------------------------------------------------------------------------

uint32_t INST_iWriteBehind::iExpandThread(void* self) {
  static_cast<INST_iWriteBehind*>(self)->ExpandAll();
  return 1;
}

void INST_iWriteBehind::ExpandAll() {
  bool halted = false;
  while (INST_iChunk* chunk = Next(kExpand, &halted)) {
    // Past a stop nothing is written, so nothing needs making.
    if (!halted && !INST_CopyCancel.load()) Expand(*chunk);
    Release(kExpand);
  }
  W_MutexLock(lock_, W_INFINITE);
  expanded_ = true;
  W_EventSet(ready_[kWrite], 1);
  W_MutexUnlock(lock_);
}

// Expands the chunk's streams straight into its bytes and takes the checksum on them while they
// are at hand; a block that does not give exactly its length, or a file whose bytes do not give
// its checksum, fails the chunk.
void INST_iWriteBehind::Expand(INST_iChunk& chunk) {
  if (chunk.opens) crc_ = 0;
  if (chunk.failure != INST_COPY_FAIL_NONE) return;
  uint8_t* out = chunk.data;
  const uint8_t* stream = chunk.packed;
  for (uint32_t i = 0; i < chunk.blocks; ++i) {
    const BF_StoredBlock& block = chunk.block[i];
    LZW_BindDecoder(decoder_, out, block.expanded, stream, block.compressed);
    if (!LZW_Decode(decoder_) || LZW_GetProduced(decoder_) != block.expanded) {
      chunk.failure = INST_COPY_FAIL_READ;
      return;
    }
    out += block.expanded;
    stream += block.compressed;
  }
  if (!chunk.checked) return;
  crc_ = BF_Crc32(crc_, chunk.data, chunk.bytes);
  if (chunk.closes && crc_ != chunk.expected) chunk.failure = INST_COPY_FAIL_CHECKSUM;
}

// ---- The writer ------------------------------------------------------------------------------

uint32_t INST_iWriteBehind::iWriteThread(void* self) {
  static_cast<INST_iWriteBehind*>(self)->WriteAll();
  return 1;
}

void INST_iWriteBehind::WriteAll() {
  // After a stop the chunks still handed over are only given back: the worker learns of the stop
  // at its next Acquire, and everything it gave before that must not block it.
  bool halted = false;
  while (const INST_iChunk* chunk = Next(kWrite, &halted)) {
    if (!halted) {
      Write(*chunk);
      if (failure_ != INST_COPY_FAIL_NONE || INST_CopyCancel.load()) Halt();
    }
    Release(kWrite);
  }
  // A cancel, or a worker that stopped in the middle of a file, leaves it where it stands.
  CloseTarget(false);
}

void INST_iWriteBehind::Write(const INST_iChunk& chunk) {
  // The cancel is read before every chunk, so the copy stops within one.
  if (INST_CopyCancel.load()) return;
  if (chunk.opens && !Open(*chunk.item)) return;
  if (chunk.failure != INST_COPY_FAIL_NONE) {
    Fail(chunk, chunk.failure);
    return;
  }
  if (W_FileWrite(target_, chunk.data, chunk.bytes) != W_OK) {
    Fail(chunk, INST_COPY_FAIL_WRITE);
    return;
  }
  // Progress counts what was written, not what was read ahead.
  Publish([&] {
    *params_.totalDone += chunk.bytes;
    *params_.fileDone += chunk.bytes;
  });
  if (chunk.closes) CloseTarget(false);
}

// The file did not arrive whole: it is not left looking installed, and the copy ends naming it.
void INST_iWriteBehind::Fail(const INST_iChunk& chunk, int32_t failure) {
  failure_ = failure;
  CloseTarget(true);
  Publish([&] { W_StrCopyN(params_.currentName, W_MAX_PATH, chunk.item->destName); });
}

bool INST_iWriteBehind::Open(const INST_FileItem& item) {
  Publish([&] {
    *params_.fileDone = 0;
    *params_.fileSize = item.size;
    W_StrCopyN(params_.currentName, W_MAX_PATH, item.destName);
  });
  if (W_Format(path_, sizeof path_, "%s%s", prefix_, item.destName) < 0 ||
      !(target_ = INST_CreateFileWithDirs(path_, record_))) {
    failure_ = INST_COPY_FAIL_TARGET;
    return false;
  }
  // Listed before its bytes go in: wherever the copy stops, the record names the file.
  if (!INST_RecordAdd(record_, 'F', path_)) {
    failure_ = INST_COPY_FAIL_WRITE;
    CloseTarget(true);
    return false;
  }
  return true;
}

void INST_iWriteBehind::CloseTarget(bool remove) {
  if (!target_) return;
  W_FileClose(target_);
  target_ = 0;
  if (remove) W_FileDelete(path_);
}

template <typename F>
void INST_iWriteBehind::Publish(F change) {
  W_MutexLock(params_.progressMutex, W_INFINITE);
  change();
  W_MutexUnlock(params_.progressMutex);
}
