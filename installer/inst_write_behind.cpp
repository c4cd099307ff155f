// The target side of a disk's copy, on a thread of its own (inst_write_behind.h).
//
// The ring is guarded by one mutex with two manual-reset events: `filled` wakes the writer (there
// is something to take, or the worker is done), `freed` the worker (a buffer came free, or the
// writer stopped taking). A side that finds nothing to do says so, resets its event under the
// mutex and waits; the other side sets the event under the mutex once a batch is ready for it,
// and only when it is waiting, so no wake-up is lost and a copy that never waits makes no event
// calls. The worker's end and the writer's stop wake the other side at once.
#include "installer/inst_write_behind.h"

#include "installer/inst_record.h"
#include "platform/w_file.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"

INST_iWriteBehind::INST_iWriteBehind(const INST_CopyParams& params, const char* prefix, INST_RecordWriter* record)
    : params_(params), prefix_(prefix), record_(record) {}

INST_iWriteBehind::~INST_iWriteBehind() {
  Finish();
  W_Free(buffers_);
  if (filled_) W_EventClose(filled_);
  if (freed_) W_EventClose(freed_);
  if (lock_) W_MutexClose(lock_);
}

bool INST_iWriteBehind::Start() {
  buffers_ = static_cast<uint8_t*>(W_AllocNamed(INST_WRITE_SLOTS * INST_COPY_CHUNK, "Copy block", W_TAG_INST));
  lock_ = W_MutexCreate(0);
  filled_ = W_EventCreate(0);
  freed_ = W_EventCreate(0);
  if (!buffers_ || !lock_ || !filled_ || !freed_) return false;
  for (uint32_t i = 0; i < INST_WRITE_SLOTS; ++i) slots_[i].data = buffers_ + i * INST_COPY_CHUNK;
  thread_ = W_ThreadCreate(iThread, this);
  return thread_ != 0;
}

// ---- The worker's side -----------------------------------------------------------------------

INST_iChunk* INST_iWriteBehind::Acquire() {
  if (!thread_) return nullptr;
  W_MutexLock(lock_, W_INFINITE);
  while (count_ == INST_WRITE_SLOTS && !halted_) {
    workerWaits_ = true;
    W_EventSet(freed_, 0);
    W_MutexUnlock(lock_);
    W_EventWait(freed_, W_INFINITE);
    W_MutexLock(lock_, W_INFINITE);
    workerWaits_ = false;
  }
  INST_iChunk* slot = halted_ ? nullptr : &slots_[head_];
  W_MutexUnlock(lock_);
  return slot;
}

void INST_iWriteBehind::Submit() {
  W_MutexLock(lock_, W_INFINITE);
  head_ = (head_ + 1) % INST_WRITE_SLOTS;
  ++count_;
  if (writerWaits_ && count_ >= INST_WRITE_BATCH) W_EventSet(filled_, 1);
  W_MutexUnlock(lock_);
}

int32_t INST_iWriteBehind::Finish() {
  if (!thread_) return failure_;
  W_MutexLock(lock_, W_INFINITE);
  closing_ = true;
  W_EventSet(filled_, 1);
  W_MutexUnlock(lock_);
  W_ThreadWait(thread_, W_INFINITE);
  W_ThreadClose(thread_);
  thread_ = 0;
  return failure_;  // the thread's end orders its writes before this read
}

// ---- The writer's side -----------------------------------------------------------------------

uint32_t INST_iWriteBehind::iThread(void* self) {
  static_cast<INST_iWriteBehind*>(self)->Drain();
  return 1;
}

void INST_iWriteBehind::Drain() {
  // After a stop the chunks still handed over are only given back: the worker learns of the stop
  // at its next Acquire, and everything it gave before that must not block it.
  bool taking = true;
  while (const INST_iChunk* chunk = Next()) {
    if (taking) {
      Write(*chunk);
      if (failure_ != INST_COPY_FAIL_NONE || INST_CopyCancel.load()) {
        taking = false;
        Halt();
      }
    }
    Release();
  }
  // A cancel, or a worker that stopped in the middle of a file, leaves it where it stands.
  CloseTarget(false);
}

const INST_iChunk* INST_iWriteBehind::Next() {
  W_MutexLock(lock_, W_INFINITE);
  while (count_ == 0 && !closing_) {
    writerWaits_ = true;
    W_EventSet(filled_, 0);
    W_MutexUnlock(lock_);
    W_EventWait(filled_, W_INFINITE);
    W_MutexLock(lock_, W_INFINITE);
    writerWaits_ = false;
  }
  const INST_iChunk* slot = count_ > 0 ? &slots_[tail_] : nullptr;
  W_MutexUnlock(lock_);
  return slot;
}

void INST_iWriteBehind::Release() {
  W_MutexLock(lock_, W_INFINITE);
  tail_ = (tail_ + 1) % INST_WRITE_SLOTS;
  --count_;
  if (workerWaits_ && count_ <= INST_WRITE_SLOTS - INST_WRITE_BATCH) W_EventSet(freed_, 1);
  W_MutexUnlock(lock_);
}

void INST_iWriteBehind::Halt() {
  W_MutexLock(lock_, W_INFINITE);
  halted_ = true;
  W_EventSet(freed_, 1);
  W_MutexUnlock(lock_);
}

void INST_iWriteBehind::Write(const INST_iChunk& chunk) {
  // The cancel is read before every chunk, so the copy stops within one.
  if (INST_CopyCancel.load()) return;
  if (chunk.opens && !Open(*chunk.item)) return;
  if (chunk.discards) {
    CloseTarget(true);
    return;
  }
  if (W_FileWrite(target_, chunk.data, chunk.bytes) != W_OK) {
    failure_ = INST_COPY_FAIL_WRITE;
    CloseTarget(true);
    return;
  }
  // Progress counts what was written, not what was read ahead.
  Publish([&] {
    *params_.totalDone += chunk.bytes;
    *params_.fileDone += chunk.bytes;
  });
  if (chunk.closes) CloseTarget(false);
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
  // A file that did not arrive whole is not left looking installed.
  if (remove) W_FileDelete(path_);
}

template <typename F>
void INST_iWriteBehind::Publish(F change) {
  W_MutexLock(params_.progressMutex, W_INFINITE);
  change();
  W_MutexUnlock(params_.progressMutex);
}
