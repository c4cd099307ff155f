// Installer engine, inside a disk's copy: the target side on a thread of its own, so that the
// worker reads and expands the next chunk while the previous one is being written. The worker
// fills the free buffers of a small ring and hands them over in file order; the writer makes each
// target file with its folders and record lines, writes the chunks, closes the file, and publishes
// the progress of what it wrote. Once it fails or sees the cancel it takes nothing more.
#pragma once

#include <cstdint>

#include "installer/inst_copy.h"

struct INST_RecordWriter;

// Buffers in the ring (512 KB), and how many a sleeping side lets pass before it is woken: the
// writer sleeps until this many chunks are ready, the worker until this many buffers came free.
// Handing chunks over in batches keeps the two threads from waking each other for every chunk,
// which costs more than the copy itself when most files are a single small chunk.
inline constexpr uint32_t INST_WRITE_SLOTS = 8;
inline constexpr uint32_t INST_WRITE_BATCH = 4;

// One chunk of a file on its way to the target, and what to do around its bytes.
struct INST_iChunk {
  uint8_t* data;  // INST_COPY_CHUNK bytes, owned by the ring
  uint32_t bytes;
  const INST_FileItem* item;  // must stay valid until Finish
  bool opens;     // the file's first chunk: make its target first
  bool closes;    // its last: close the target once these bytes are in
  bool discards;  // the file did not arrive whole: its target goes, these bytes are not written
};

class INST_iWriteBehind {
 public:
  // prefix: the installation directory with its final backslash; record: open, used by the
  // writer alone until Finish. Both must outlive the writer.
  INST_iWriteBehind(const INST_CopyParams& params, const char* prefix, INST_RecordWriter* record);
  ~INST_iWriteBehind();  // finishes a writer still running
  INST_iWriteBehind(const INST_iWriteBehind&) = delete;
  INST_iWriteBehind& operator=(const INST_iWriteBehind&) = delete;

  // Makes the ring and starts the writer thread; false when that cannot be had.
  bool Start();
  // The next free buffer, waiting while all are in flight; null once the writer takes nothing
  // more (it failed or saw the cancel). Taking it again without Submit gives the same buffer.
  INST_iChunk* Acquire();
  // Hands the buffer of the last Acquire over to the writer.
  void Submit();
  // Nothing more comes: waits until the writer has dealt with what it was given, closed its file
  // and ended. INST_COPY_FAIL_NONE, or why it failed (the current name then names the file).
  int32_t Finish();

 private:
  static uint32_t iThread(void* self);
  void Drain();
  const INST_iChunk* Next();
  void Release();
  void Halt();
  void Write(const INST_iChunk& chunk);
  bool Open(const INST_FileItem& item);
  void CloseTarget(bool remove);
  template <typename F>
  void Publish(F change);

  const INST_CopyParams& params_;
  const char* prefix_;
  INST_RecordWriter* record_;
  uint8_t* buffers_ = nullptr;
  INST_iChunk slots_[INST_WRITE_SLOTS] = {};
  W_Handle lock_ = 0, filled_ = 0, freed_ = 0, thread_ = 0;
  // Under lock_: the next slot the worker fills, the next the writer takes, how many are in flight.
  uint32_t head_ = 0, tail_ = 0, count_ = 0;
  bool closing_ = false;  // the worker gives nothing more
  bool halted_ = false;   // the writer takes nothing more
  bool workerWaits_ = false, writerWaits_ = false;  // asleep on freed_, on filled_
  // The writer thread's own.
  W_Handle target_ = 0;
  char path_[W_MAX_PATH] = "";
  int32_t failure_ = INST_COPY_FAIL_NONE;
};
