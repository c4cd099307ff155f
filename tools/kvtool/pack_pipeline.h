// kvtool archive pack's pipeline around the archive writer: the files are read on threads of
// their own, a few batches ahead of the encoders, and the archive's bytes reach the file on
// another, so that reading, encoding and writing all run at once. The writer sees the same
// batches in the same order as without them: the archive's bytes do not change.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bigfile/writer/bf_writer.h"

namespace kvtool {

struct PackFile {
  std::filesystem::path path;
  std::string name;  // relative, backslash-separated
  std::string key;   // the name upper-cased, as the reader orders names
  uint64_t size = 0;  // as listed, for the progress shown
};

// Memory that files are read into, not cleared first: each read writes the bytes once.
struct PackArena {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};

// Files read for the writer: its BFW_File records point into `arena`, where each file has the
// room of its listed size, or into `contents` for a file that outgrew it.
struct PackBatch {
  PackArena arena;
  std::vector<std::unique_ptr<uint8_t[]>> contents;
  std::vector<BFW_File> files;
  uint64_t bytes = 0;
  std::string error;  // the batch ends at the file that could not be read
};

// Reads the files into batches of about `batchBytes` each by their listed sizes (a larger file is
// a batch of its own), at most `ahead` batches before the one the caller holds. The files of a
// batch are read on `readers` threads at once: copying out of the system's cache and mapping
// fresh memory for it cost more than one thread keeps up with.
class PackReader {
 public:
  PackReader(const std::vector<PackFile>& files, uint64_t batchBytes, size_t ahead, unsigned readers = 1);
  ~PackReader();  // stops the reading
  PackReader(const PackReader&) = delete;
  PackReader& operator=(const PackReader&) = delete;

  // The next batch; false once every file was handed out (or after a batch with an error). The
  // batch *batch held before is done with: its memory is read into again, which costs no page
  // faults as fresh memory would.
  bool Next(PackBatch* batch);

 private:
  void Run();
  // Reads files [first, last) into a batch, on the reader threads; the batch ends at the first
  // file that could not be read.
  PackBatch ReadBatch(size_t first, size_t last);

  const std::vector<PackFile>& files_;
  const uint64_t batchBytes_;
  const size_t ahead_;
  const unsigned readers_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<PackBatch> ready_;
  std::vector<PackArena> spare_;  // handed back by Next
  bool done_ = false, stopping_ = false;
  std::thread thread_;
};

// A file sink whose bytes are written by a thread of its own: appended bytes are gathered into
// pieces of a few megabytes, which the thread writes in order while the encoders go on.
class PackFileSink : public BFW_Sink {
 public:
  explicit PackFileSink(const std::filesystem::path& path);
  ~PackFileSink() override;  // closes it, if Close was not called
  PackFileSink(const PackFileSink&) = delete;
  PackFileSink& operator=(const PackFileSink&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  bool Append(const uint8_t* bytes, size_t count) override;
  // Waits until everything appended is written, then writes over the place.
  bool WriteAt(uint64_t offset, const uint8_t* bytes, size_t count) override;
  // Writes what is left and closes the file; false when any write failed.
  bool Close();

 private:
  void Run();
  bool Drain();
  void Hand();

  std::FILE* file_ = nullptr;
  std::vector<uint8_t> piece_;  // being filled
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queued_;
  std::vector<std::vector<uint8_t>> spare_;  // written, for Hand to fill again
  bool writing_ = false, stopping_ = false, failed_ = false;
  std::thread thread_;
};

// Reads a whole file with sized reads into `room` (roomSize bytes), or into *own when it does not
// fit (a file that grows meanwhile is read on to its end); *data and *size then give the bytes,
// *time the last write time as FILETIME (100 ns units since 1601-01-01). false, and the message,
// when it cannot be read.
bool ReadPackFile(const std::filesystem::path& path, uint8_t* room, size_t roomSize, std::unique_ptr<uint8_t[]>* own,
                  const uint8_t** data, size_t* size, uint64_t* time, std::string* error);

}  // namespace kvtool
