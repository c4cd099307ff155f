// Installer engine, inside a disk's copy: everything behind the worker's reads, on two threads of
// their own, so that reading the archive, expanding and checking the bytes, and writing the
// targets all run at once. The worker fills the free buffers of a small ring in file order, with
// a file's bytes or with the block streams that expand to them; the expander expands those and
// checks each file's checksum; the writer makes each target file with its folders and record
// lines, writes the chunks, closes the file, and publishes the progress of what it wrote. Once
// the writer fails or sees the cancel it takes nothing more, and the expander skips its work.
#pragma once

#include <cstdint>

#include "bigfile/bigfile.h"
#include "installer/inst_copy.h"

struct INST_RecordWriter;
struct LZW_Decoder;

// Buffers in the ring, and how many a sleeping side lets pass before it is woken: a sleeping
// stage waits until this many chunks are ready for it, the worker until this many came free.
// Handing chunks over in batches keeps the threads from waking each other for every chunk,
// which costs more than the copy itself when most files are a single small chunk.
inline constexpr uint32_t INST_WRITE_SLOTS = 8;
inline constexpr uint32_t INST_WRITE_BATCH = 4;
// Room for the block streams of one chunk: a stream of valid codes takes at most 17 bits a byte,
// so any block that fits a chunk fits here. Larger ones are read and expanded by the worker.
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
  bool opens;                 // the file's first chunk: make its target first
  bool closes;                // its last: close the target once these bytes are in
  bool checked;               // the file's bytes must give `expected` (bigfile/bf_crc.h)
  uint32_t expected;
  // INST_COPY_FAIL_READ or _CHECKSUM when the file did not arrive whole: its target goes and
  // these bytes are not written.
  int32_t failure;
};

class INST_iWriteBehind {
 public:
  // prefix: the installation directory with its final backslash; record: open, used by the
  // writer alone until Finish. Both must outlive the writer.
  INST_iWriteBehind(const INST_CopyParams& params, const char* prefix, INST_RecordWriter* record);
  ~INST_iWriteBehind();  // finishes threads still running
  INST_iWriteBehind(const INST_iWriteBehind&) = delete;
  INST_iWriteBehind& operator=(const INST_iWriteBehind&) = delete;

  // Makes the ring and the decoder and starts both threads; false when that cannot be had.
  bool Start();
  // The next free buffer, waiting while all are in flight; null once the writer takes nothing
  // more (it failed or saw the cancel). Taking it again without Submit gives the same buffer.
  INST_iChunk* Acquire();
  // Hands the buffer of the last Acquire on.
  void Submit();
  // Nothing more comes: waits until both threads have dealt with what they were given, the
  // target is closed and they ended. INST_COPY_FAIL_NONE, or why the copy failed there (the
  // current name then names the file).
  int32_t Finish();

 private:
  // The stages behind the worker, in the order the chunks pass them.
  enum Stage { kExpand = 0, kWrite = 1, kStages = 2 };
  static uint32_t iExpandThread(void* self);
  static uint32_t iWriteThread(void* self);
  void ExpandAll();
  void WriteAll();
  INST_iChunk* Next(Stage stage, bool* halted);
  void Release(Stage stage);
  uint32_t Ready(Stage stage) const;
  void Halt();
  void Expand(INST_iChunk& chunk);
  void Write(const INST_iChunk& chunk);
  bool Open(const INST_FileItem& item);
  void CloseTarget(bool remove);
  void Fail(const INST_iChunk& chunk, int32_t failure);
  template <typename F>
  void Publish(F change);

  const INST_CopyParams& params_;
  const char* prefix_;
  INST_RecordWriter* record_;
  uint8_t* buffers_ = nullptr;
  INST_iChunk slots_[INST_WRITE_SLOTS] = {};
  W_Handle lock_ = 0, freed_ = 0, threads_[kStages] = {}, ready_[kStages] = {};
  // Under lock_, counted from the start (slot = count % INST_WRITE_SLOTS): chunks the worker
  // handed on, chunks each stage is done with.
  uint32_t submitted_ = 0, done_[kStages] = {};
  bool closing_ = false;  // the worker gives nothing more
  bool expanded_ = false;  // the expander has passed on everything and ended
  bool halted_ = false;   // the writer takes nothing more
  bool workerWaits_ = false, waits_[kStages] = {};  // asleep on freed_, on ready_
  // The expander's own.
  LZW_Decoder* decoder_ = nullptr;
  uint32_t crc_ = 0;
  // The writer's own.
  W_Handle target_ = 0;
  char path_[W_MAX_PATH] = "";
  int32_t failure_ = INST_COPY_FAIL_NONE;
};
