// Installer engine, inside a disk's copy: everything behind the worker's reads, on lanes of their
// own, so that reading, making the targets, expanding the bytes and writing them all run at once.
// The worker fills the free buffers of a small ring in file order with the files' bytes or with
// the block streams that expand to them. Each lane takes the next chunk nobody took, expands it
// and takes the checksum of its bytes while they are in the cache. The chunks are written
// strictly in order, by whichever lane finds the next one ready and nobody writing: it checks
// each file's checksum, writes the chunks into the file's target, closes it, and publishes the
// progress of what it wrote. Expanding, the bulk of the work, runs on all lanes at once; writing
// moves from lane to lane but never runs twice at a time, so the targets and the progress see one
// file after another. Making a target (its folders, the file, its record line) costs about as
// much as writing a small file's bytes. For a file whose bytes the worker reads itself, which
// leaves the lanes little to do, the worker makes the target ahead, when nothing stands under its
// name yet; every other target is made, or replaced, by the write turn in its turn, so that a
// copy that stops early leaves what stood there as it was. Once the writing fails or sees the
// cancel it takes nothing more: the lanes skip their expanding, and targets made ahead go again.
#pragma once

#include <cstdint>
#include <span>

#include "bigfile/bigfile.h"
#include "installer/inst_copy.h"

struct INST_RecordWriter;

// Buffers in the ring, and how many a sleeping side lets pass before it is woken: sleeping lanes
// wait until this many chunks are ready for them, the worker until this many came free. Handing
// chunks over in batches keeps the threads from waking each other for every chunk, which costs
// more than the copy itself when most files are a single small chunk. A deep ring (about 13 MB
// with the room for streams) lets the lanes ride out a run of small files, whose making costs
// more than their expanding, without the worker falling behind.
inline constexpr uint32_t INST_WRITE_SLOTS = 64;
inline constexpr uint32_t INST_WRITE_BATCH = 16;
// Lanes behind the worker: one for each processor the process may use (its affinity) but the
// worker's and for every 4 MB of the disk (a lane costs a thread and a decoder to start), two at
// least (they keep two processors busy with expanding and writing while the worker's reads,
// mostly waiting on the system, fit in between) and eight at most, past which the one write turn
// holds them up.
inline constexpr uint32_t INST_WRITE_LANES_MIN = 2;
inline constexpr uint32_t INST_WRITE_LANES_MAX = 8;
inline constexpr uint64_t INST_WRITE_LANE_BYTES = 4 << 20;
uint32_t INST_iWriteLanes(uint64_t diskBytes);
// Room for the block streams of one chunk: a stream of valid LZW codes takes at most 17 bits a
// byte, so any block that fits a chunk fits here (a zstd frame of a chunk's bytes takes far
// less). Larger ones are read and expanded by the worker.
inline constexpr uint32_t INST_COPY_PACKED = INST_COPY_CHUNK / 8 * 17 + 64;
// Block streams one chunk carries at most; a chunk of smaller blocks ends early.
inline constexpr uint32_t INST_CHUNK_BLOCKS = 64;

// One chunk of a file on its way to the target, and what to do around its bytes.
struct INST_iChunk {
  uint8_t* data;    // INST_COPY_CHUNK bytes, owned by the ring
  uint8_t* packed;  // INST_COPY_PACKED bytes, owned by the ring
  uint32_t bytes;
  // Streams in `packed`, back to back, that expand one after another into `data`; none when the
  // worker put the bytes there itself.
  uint32_t blocks;
  BF_StoredBlock block[INST_CHUNK_BLOCKS];
  const INST_FileItem* item;  // must stay valid until Finish
  bool opens;                 // the file's first chunk: make its target first, unless ...
  W_Handle target;            // ... the worker made it already (INST_iMakeTarget)
  bool closes;                // its last: close the target once these bytes are in
  bool checked;               // the file's bytes must give `expected` (bigfile/bf_crc.h)
  uint32_t expected;
  uint32_t crc;               // of this chunk's bytes alone, once expanded
  // INST_COPY_FAIL_READ or _CHECKSUM when the file did not arrive whole: its target goes and
  // these bytes are not written.
  int32_t failure;
};

// The target's full name in `out`: the installation directory's prefix and the item's name; false
// when it does not fit.
bool INST_iTargetPath(char (&out)[W_MAX_PATH], const char* prefix, const INST_FileItem& item);
// Makes the target `relative` below the installation directory's tree, empty, with its folders
// (only when nothing stands there yet, with onlyNew), and lists it in the record before any of its
// bytes go in, so that wherever the copy stops the record names it. INST_COPY_FAIL_NONE and
// *target, or why it could not be had.
int32_t INST_iMakeTarget(W_Handle root, const char* relative, INST_RecordWriter* record, bool onlyNew,
                         W_Handle* target);

class INST_iWriteBehind {
 public:
  // root: the installation directory open as a tree; record: open. Both must outlive the writer.
  INST_iWriteBehind(const INST_CopyParams& params, W_Handle root, INST_RecordWriter* record);
  ~INST_iWriteBehind();  // finishes lanes still running
  INST_iWriteBehind(const INST_iWriteBehind&) = delete;
  INST_iWriteBehind& operator=(const INST_iWriteBehind&) = delete;

  // Makes the ring and the decoders and starts the lanes; false when that cannot be had.
  bool Start();
  // The next free buffer, waiting while all are in flight; null once the writing takes nothing
  // more (it failed or saw the cancel). Taking it again without Submit gives the same buffer.
  INST_iChunk* Acquire();
  // Hands the buffer of the last Acquire on.
  void Submit();
  // Nothing more comes: waits until the lanes have dealt with what they were given, the target
  // is closed and they ended. INST_COPY_FAIL_NONE, or why the copy failed there (the current
  // name then names the file).
  int32_t Finish();

 private:
  struct Lane {
    INST_iWriteBehind* owner;
    BF_BlockDecoder* decoder;
    W_Handle thread, ready;  // ready: wakes the lane, set under lock_
    bool asleep;             // under lock_
  };
  static uint32_t iLaneThread(void* lane);
  void RunLane(Lane& lane);
  void WriteInTurn();
  bool WriteTurnFree() const;
  void WakeLanes(uint32_t waiting = UINT32_MAX);
  void Expand(INST_iChunk& chunk, BF_BlockDecoder* decoder);
  void Write(INST_iChunk& chunk);
  void Check(INST_iChunk& chunk);
  bool Adopt(const INST_iChunk& chunk);
  void Drop(INST_iChunk& chunk);
  void CloseTarget(bool remove);
  void Fail(const INST_iChunk& chunk, int32_t failure);
  template <typename F>
  void Publish(F change);

  const INST_CopyParams& params_;
  W_Handle root_;
  INST_RecordWriter* record_;
  uint8_t* buffers_ = nullptr;
  INST_iChunk slots_[INST_WRITE_SLOTS] = {};
  std::span<Lane> Lanes() { return {lanes_, laneCount_}; }

  Lane lanes_[INST_WRITE_LANES_MAX] = {};
  uint32_t laneCount_;
  W_Handle lock_ = 0, freed_ = 0;
  // Under lock_, counted from the start (slot = count % INST_WRITE_SLOTS), never decreasing and
  // in this order: chunks written (or passed over after a stop), taken by a lane, handed on by the
  // worker. Between written_ and claimed_, expanded_ tells which chunks a lane is done with.
  uint32_t written_ = 0, claimed_ = 0, submitted_ = 0;
  bool expanded_[INST_WRITE_SLOTS] = {};
  bool writing_ = false;   // a lane holds the write turn
  bool closing_ = false;   // the worker gives nothing more
  bool halted_ = false;    // the writing takes nothing more
  bool running_ = false;   // every lane started
  bool workerWaits_ = false;  // asleep on freed_
  // The write turn's own: whichever lane holds it uses them.
  uint32_t crc_ = 0;
  W_Handle target_ = 0;
  const char* targetName_ = nullptr;  // the target's name below the root
  int32_t failure_ = INST_COPY_FAIL_NONE;
};
