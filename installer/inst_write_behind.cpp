// The lanes behind a disk's copy (inst_write_behind.h).
//
// The ring is guarded by one mutex with manual-reset events: each lane's `ready` wakes it (there
// is something to take, or the worker is done), `freed` the worker (a buffer came free, or the
// writing stopped). A side that finds nothing to do says so, resets its own event under the
// mutex and waits; the other side sets the event under the mutex once a batch is ready, and only
// when it is waiting, so no wake-up is lost and a copy that never waits makes no event calls.
// A lane sleeps only when every chunk handed on is taken and it cannot write: somebody writes,
// or the next chunk is being expanded by the other lane, which then writes it itself. So lanes
// need waking only for new chunks and for the end.
#include "installer/inst_write_behind.h"

#include <algorithm>

#include "bigfile/bf_crc.h"
#include "installer/inst_record.h"
#include "platform/w_file.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"
#include "platform/w_system.h"
#include "platform/w_tree.h"

bool INST_iTargetPath(char (&out)[W_MAX_PATH], const char* prefix, const INST_FileItem& item) {
  return W_Format(out, sizeof out, "%s%s", prefix, item.destName) >= 0;
}

int32_t INST_iMakeTarget(W_Handle root, const char* relative, INST_RecordWriter* record, bool onlyNew,
                         W_Handle* target) {
  int32_t failure = INST_COPY_FAIL_NONE;
  const W_Handle made = INST_CreateFileBelow(root, relative, record, onlyNew, &failure);
  if (!made) return failure;
  if (!INST_RecordAddBelow(record, 'F', relative)) {
    W_FileClose(made);
    W_TreeRemove(root, relative, W_TREE_REMOVE_FILE);
    return INST_COPY_FAIL_WRITE;
  }
  *target = made;
  return INST_COPY_FAIL_NONE;
}

uint32_t INST_iWriteLanes(uint64_t diskBytes) {
  const unsigned processors = W_UsableProcessors();
  const uint64_t work = 1 + diskBytes / INST_WRITE_LANE_BYTES;
  return std::clamp<uint32_t>(uint32_t(std::min<uint64_t>(processors > 1 ? processors - 1 : 0, work)),
                              INST_WRITE_LANES_MIN, INST_WRITE_LANES_MAX);
}

INST_iWriteBehind::INST_iWriteBehind(const INST_CopyParams& params, W_Handle root, INST_RecordWriter* record)
    : params_(params), root_(root), record_(record), laneCount_(INST_iWriteLanes(*params.totalSize)) {}

INST_iWriteBehind::~INST_iWriteBehind() {
  Finish();
  W_Free(buffers_);
  for (Lane& lane : Lanes()) {
    BF_DestroyBlockDecoder(lane.decoder);
    if (lane.ready) W_EventClose(lane.ready);
  }
  if (freed_) W_EventClose(freed_);
  if (lock_) W_MutexClose(lock_);
}

bool INST_iWriteBehind::Start() {
  constexpr uint32_t kSlotBytes = INST_COPY_CHUNK + INST_COPY_PACKED;
  buffers_ = static_cast<uint8_t*>(W_AllocNamed(INST_WRITE_SLOTS * kSlotBytes, "Copy block", W_TAG_INST));
  lock_ = W_MutexCreate(0);
  freed_ = W_EventCreate(0);
  if (!buffers_ || !lock_ || !freed_) return false;
  for (uint32_t i = 0; i < INST_WRITE_SLOTS; ++i) {
    slots_[i].data = buffers_ + i * kSlotBytes;
    slots_[i].packed = slots_[i].data + INST_COPY_CHUNK;
  }
  // BigFile's own decoders are not meant for threads: each lane has decoders of its own.
  for (Lane& lane : Lanes()) {
    lane.owner = this;
    lane.decoder = BF_CreateBlockDecoder();
    lane.ready = W_EventCreate(0);
    if (!lane.decoder || !lane.ready) return false;
  }
  // Lanes started before one that failed find nothing to do and end in Finish.
  for (Lane& lane : Lanes())
    if (!(lane.thread = W_ThreadCreate(iLaneThread, &lane))) return false;
  running_ = true;
  return true;
}

// ---- The worker's side -----------------------------------------------------------------------

INST_iChunk* INST_iWriteBehind::Acquire() {
  if (!running_) return nullptr;
  W_MutexLock(lock_, W_INFINITE);
  while (submitted_ - written_ == INST_WRITE_SLOTS && !halted_) {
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
  if (submitted_ - claimed_ >= INST_WRITE_BATCH) WakeLanes(submitted_ - claimed_);
  W_MutexUnlock(lock_);
}

int32_t INST_iWriteBehind::Finish() {
  if (!lock_) return failure_;
  W_MutexLock(lock_, W_INFINITE);
  closing_ = true;
  WakeLanes();
  W_MutexUnlock(lock_);
  for (Lane& lane : Lanes()) {
    if (!lane.thread) continue;
    W_ThreadWait(lane.thread, W_INFINITE);
    W_ThreadClose(lane.thread);
    lane.thread = 0;
  }
  // A cancel, or a worker that stopped in the middle of a file, leaves it where it stands.
  CloseTarget(false);
  return failure_;  // the lanes' end orders their writes before this read
}

// ---- The lanes -------------------------------------------------------------------------------

// Under lock_: the sleeping lanes, or only as many as `waiting` chunks keep busy (one for every
// half batch of them): lanes beyond the work would only take turns at the lock.
void INST_iWriteBehind::WakeLanes(uint32_t waiting) {
  uint32_t awake = 0;
  for (const Lane& lane : Lanes())
    if (!lane.asleep) ++awake;
  const uint32_t wanted = waiting / (INST_WRITE_BATCH / 2);
  for (Lane& lane : Lanes()) {
    if (awake >= wanted) return;
    if (!lane.asleep) continue;
    lane.asleep = false;
    ++awake;
    W_EventSet(lane.ready, 1);
  }
}

// Under lock_: nobody writes and the next chunk to write is expanded.
bool INST_iWriteBehind::WriteTurnFree() const {
  return !writing_ && written_ != claimed_ && expanded_[written_ % INST_WRITE_SLOTS];
}

uint32_t INST_iWriteBehind::iLaneThread(void* lane) {
  Lane& self = *static_cast<Lane*>(lane);
  self.owner->RunLane(self);
  return 1;
}

// Writing comes first, so that buffers come free for the worker; then expanding the next chunk
// nobody took. After a stop the chunks still handed over are only passed over: the worker learns
// of the stop at its next Acquire, and everything it gave before that must not block it.
void INST_iWriteBehind::RunLane(Lane& lane) {
  W_MutexLock(lock_, W_INFINITE);
  for (;;) {
    if (WriteTurnFree()) {
      WriteInTurn();
      continue;
    }
    if (claimed_ != submitted_) {
      const uint32_t index = claimed_++ % INST_WRITE_SLOTS;
      expanded_[index] = false;
      // Past a stop nothing is written, so nothing needs expanding.
      const bool skip = halted_;
      W_MutexUnlock(lock_);
      if (!skip && !INST_CopyCancel.load()) Expand(slots_[index], lane.decoder);
      W_MutexLock(lock_, W_INFINITE);
      expanded_[index] = true;
      continue;
    }
    if (closing_ && written_ == submitted_) break;
    lane.asleep = true;
    W_EventSet(lane.ready, 0);
    W_MutexUnlock(lock_);
    W_EventWait(lane.ready, W_INFINITE);
    W_MutexLock(lock_, W_INFINITE);
    lane.asleep = false;
  }
  // The other lanes may sleep until the end: this is it.
  WakeLanes();
  W_MutexUnlock(lock_);
}

// Under lock_, which it lets go around each write: writes every chunk that is next in order and
// expanded, then gives the turn back.
void INST_iWriteBehind::WriteInTurn() {
  writing_ = true;
  while (written_ != claimed_ && expanded_[written_ % INST_WRITE_SLOTS]) {
    INST_iChunk& chunk = slots_[written_ % INST_WRITE_SLOTS];
    const bool halted = halted_;
    W_MutexUnlock(lock_);
    bool stop = false;
    if (halted) {
      Drop(chunk);
    } else {
      Write(chunk);
      stop = failure_ != INST_COPY_FAIL_NONE || INST_CopyCancel.load();
    }
    W_MutexLock(lock_, W_INFINITE);
    halted_ = halted_ || stop;
    ++written_;
    if (workerWaits_ && (halted_ || submitted_ - written_ <= INST_WRITE_SLOTS - INST_WRITE_BATCH))
      W_EventSet(freed_, 1);
  }
  writing_ = false;
}

// Expands the chunk's streams straight into its bytes and takes their checksum while they are at
// hand; a block that does not give exactly its length fails the chunk.
void INST_iWriteBehind::Expand(INST_iChunk& chunk, BF_BlockDecoder* decoder) {
  if (chunk.failure != INST_COPY_FAIL_NONE) return;
  uint8_t* out = chunk.data;
  const uint8_t* stream = chunk.packed;
  for (uint32_t i = 0; i < chunk.blocks; ++i) {
    const BF_StoredBlock& block = chunk.block[i];
    if (!BF_ExpandStoredBlock(decoder, block, stream, out)) {
      chunk.failure = INST_COPY_FAIL_READ;
      return;
    }
    out += block.expanded;
    stream += block.compressed;
  }
  // Always taken: the record keeps every file's checksum, for checking the installation later.
  chunk.crc = BF_Crc32(0, chunk.data, chunk.bytes);
}

// ---- The write turn --------------------------------------------------------------------------

void INST_iWriteBehind::Write(INST_iChunk& chunk) {
  // The cancel is read before every chunk, so the copy stops within one.
  if (INST_CopyCancel.load()) {
    Drop(chunk);
    return;
  }
  if (chunk.opens && !Adopt(chunk)) return;
  Check(chunk);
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
  if (!chunk.closes) return;
  // Whole now: the record says so, with what a later check compares it with.
  if (!INST_RecordSum(record_, targetName_, params_.diskNumber, chunk.item->size, crc_)) {
    Fail(chunk, INST_COPY_FAIL_WRITE);
    return;
  }
  CloseTarget(false);
}

// Joins the chunks' checksums in file order; a file whose bytes do not give the disk's own
// fails at its last chunk.
void INST_iWriteBehind::Check(INST_iChunk& chunk) {
  if (chunk.opens) crc_ = 0;
  if (chunk.failure != INST_COPY_FAIL_NONE) return;
  crc_ = BF_Crc32Combine(crc_, chunk.crc, chunk.bytes);
  if (chunk.checked && chunk.closes && crc_ != chunk.expected) chunk.failure = INST_COPY_FAIL_CHECKSUM;
}

// The file did not arrive whole: it is not left looking installed, and the copy ends naming it.
void INST_iWriteBehind::Fail(const INST_iChunk& chunk, int32_t failure) {
  failure_ = failure;
  CloseTarget(true);
  Publish([&] { W_StrCopyN(params_.currentName, W_MAX_PATH, chunk.item->destName); });
}

// The file's target, made by the worker or here, becomes the one written; the progress names
// the file.
bool INST_iWriteBehind::Adopt(const INST_iChunk& chunk) {
  Publish([&] {
    *params_.fileDone = 0;
    *params_.fileSize = chunk.item->size;
    W_StrCopyN(params_.currentName, W_MAX_PATH, chunk.item->destName);
  });
  targetName_ = chunk.item->destName;
  if (chunk.target) {
    target_ = chunk.target;
    return true;
  }
  failure_ = INST_iMakeTarget(root_, targetName_, record_, false, &target_);
  return failure_ == INST_COPY_FAIL_NONE;
}

// A chunk passed over after a stop: a target made ahead for it goes again, as it never got its
// bytes.
void INST_iWriteBehind::Drop(INST_iChunk& chunk) {
  if (!chunk.opens || !chunk.target) return;
  W_FileClose(chunk.target);
  chunk.target = 0;
  W_TreeRemove(root_, chunk.item->destName, W_TREE_REMOVE_FILE);
}

void INST_iWriteBehind::CloseTarget(bool remove) {
  if (!target_) return;
  W_FileClose(target_);
  target_ = 0;
  if (remove) W_TreeRemove(root_, targetName_, W_TREE_REMOVE_FILE);
}

template <typename F>
void INST_iWriteBehind::Publish(F change) {
  W_MutexLock(params_.progressMutex, W_INFINITE);
  change();
  W_MutexUnlock(params_.progressMutex);
}
