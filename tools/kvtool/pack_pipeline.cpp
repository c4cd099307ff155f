/*
 * Moves pack data between files and memory on background threads, reading ahead on one side and
 * writing behind on the other. For reading, a thread groups the listed files into batches, reads
 * each with helper threads and queues it; Next hands the batches out in list order and takes back
 * the memory of the one before. For writing, Append copies bytes into pieces that another thread
 * writes in order, while WriteAt and Close first wait until everything queued is written. Each
 * class shares its queue with its thread under lock_ and signals changes through changed_.
 */
#include "tools/kvtool/pack_pipeline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "tools/kvtool/tool_io.h"

namespace fs = std::filesystem;

namespace kvtool {

// Reads the whole file into `room` when it fits, otherwise into memory handed over through `own`.
// `data` points into whichever was used, so the caller must keep both alive. On failure only
// `error` is meaningful; files of 1 TiB or more are refused.
bool ReadPackFile(const fs::path& path, uint8_t* room, size_t roomSize, std::unique_ptr<uint8_t[]>* own,
                  const uint8_t** data, size_t* size, uint64_t* time, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = Join("cannot open '", path.string(), "'");
    return false;
  }
  struct stat st;
  bool read = ::fstat(fd, &st) == 0 && st.st_size >= 0 && uint64_t(st.st_size) < (uint64_t(1) << 40);
  uint8_t* bytes = room;
  size_t capacity = roomSize, used = 0;
  // Moves what was read into memory of its own with room for `wanted` bytes.
  auto grow = [&](size_t wanted) {
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(wanted);
    if (used > 0) std::memcpy(grown.get(), bytes, used);
    *own = std::move(grown);
    bytes = own->get();
    capacity = wanted;
  };
  if (read && size_t(st.st_size) > capacity) grow(size_t(st.st_size));
  while (read) {
    if (used == capacity) {
      // Full: one more read tells whether the file grew meanwhile.
      uint8_t probe[4096];
      const ssize_t got = ::read(fd, probe, sizeof probe);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        read = got == 0;
        break;
      }
      // If 100 bytes filled the room and the probe got 50 more, the new memory holds 100 + 50 +
      // 65536 bytes, so a file still growing does not force a copy at each read.
      grow(used + size_t(got) + (1 << 16));
      std::memcpy(bytes + used, probe, size_t(got));
      used += size_t(got);
      continue;
    }
    const ssize_t got = ::read(fd, bytes + used, capacity - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      read = got == 0;
      break;
    }
    used += size_t(got);
  }
  ::close(fd);
  if (!read) {
    *error = Join("cannot read '", path.string(), "'");
    return false;
  }
  *data = bytes;
  *size = used;
  // Converts to 100-nanosecond units counted from 1601, which lies 11644473600 seconds before
  // 1970. One second past 1970 gives 116444736010000000; times before 1601 become 0.
  const int64_t units = (int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec) / 100 +
                        int64_t(11644473600) * 10000000;
  *time = units < 0 ? 0 : uint64_t(units);
  return true;
}

// ---- Reading ---------------------------------------------------------------------------------

PackReader::PackReader(const std::vector<PackFile>& files, uint64_t batchBytes, size_t ahead, unsigned readers)
    : files_(files),
      batchBytes_(batchBytes),
      ahead_(ahead == 0 ? 1 : ahead),
      readers_(readers == 0 ? 1 : readers),
      thread_([this] { Run(); }) {}

PackReader::~PackReader() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

PackBatch PackReader::ReadBatch(size_t first, size_t last) {
  // Each file is read into its place in one piece of memory for the batch, by its listed size.
  std::vector<size_t> at(last - first + 1, 0);
  // Running offsets: sizes 10, 20 and 5 give 0, 10, 30 and 35, the last being the room the whole
  // batch needs.
  for (size_t i = first; i < last; ++i) at[i - first + 1] = at[i - first] + size_t(files_[i].size);
  PackBatch batch;
  {
    std::lock_guard guard(lock_);
    for (auto spare = spare_.begin(); spare != spare_.end(); ++spare)
      if (spare->size >= at.back()) {
        batch.arena = std::move(*spare);
        spare_.erase(spare);
        break;
      }
  }
  if (batch.arena.size < at.back()) {
    // Sized for any batch of small files, so that it serves again.
    batch.arena.size = std::max<size_t>(at.back(), batchBytes_ + (batchBytes_ >> 3));
    batch.arena.bytes = std::make_unique_for_overwrite<uint8_t[]>(batch.arena.size);
  }
  struct Read {
    std::unique_ptr<uint8_t[]> own;  // when the file outgrew its place
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint64_t time = 0;
    std::string error;
  };
  std::vector<Read> reads(last - first);
  std::atomic<size_t> next{first};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < last;) {
      Read& read = reads[i - first];
      ReadPackFile(files_[i].path, batch.arena.bytes.get() + at[i - first], size_t(files_[i].size), &read.own,
                   &read.data, &read.size, &read.time, &read.error);
    }
  };
  std::vector<std::thread> helpers;
  // The calling thread reads too, so 4 readers and 3 files start only 2 helpers. Each index is
  // claimed by one thread, which is why `reads` needs no lock.
  for (unsigned t = 1; t < readers_ && t < last - first; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads read the same files
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();

  for (size_t i = first; i < last; ++i) {
    Read& read = reads[i - first];
    if (!read.error.empty()) {
      batch.error = std::move(read.error);
      break;
    }
    BFW_File item;
    item.info.name = files_[i].name;
    item.info.lastWriteTime = read.time;
    item.size = read.size;
    item.data = read.data;
    batch.bytes += read.size;
    if (read.own) batch.contents.push_back(std::move(read.own));
    batch.files.push_back(std::move(item));
  }
  return batch;
}

// A batch closes once its listed sizes reach batchBytes_, so the last file may overshoot: with a
// limit of 10, files of 6, 6 and 6 give a first batch of two. A batch with an error is still
// queued, and reading ends after it.
void PackReader::Run() {
  for (size_t first = 0; first < files_.size();) {
    uint64_t listed = 0;
    size_t last = first;
    while (last < files_.size() && listed < batchBytes_) listed += files_[last++].size;
    PackBatch batch = ReadBatch(first, last);
    const bool failed = !batch.error.empty();
    {
      std::unique_lock lock(lock_);
      changed_.wait(lock, [&] { return stopping_ || ready_.size() < ahead_; });
      if (stopping_) break;
      ready_.push_back(std::move(batch));
      changed_.notify_all();
    }
    if (failed) break;
    first = last;
  }
  std::lock_guard guard(lock_);
  done_ = true;
  changed_.notify_all();
}

// The caller must be finished with the data of the batch it passes in, since that memory may be
// filled again. Batches already queued are still delivered after the reader is done; false comes
// only when none is left.
bool PackReader::Next(PackBatch* batch) {
  std::unique_lock lock(lock_);
  changed_.wait(lock, [&] { return !ready_.empty() || done_; });
  // The batch before is done with: its memory serves a batch to come, unless a large file made it
  // larger than batches are.
  if (batch->arena.bytes && spare_.size() <= ahead_ && batch->arena.size <= 2 * batchBytes_)
    spare_.push_back(std::move(batch->arena));
  batch->arena = {};
  if (ready_.empty()) return false;
  *batch = std::move(ready_.front());
  ready_.pop_front();
  changed_.notify_all();
  return true;
}

// ---- Writing ---------------------------------------------------------------------------------

namespace {

// Pieces handed to the writing thread; with two of them queued the encoders wait for the disk.
constexpr size_t kPieceBytes = 4 << 20;
constexpr size_t kQueuedPieces = 4;

}  // namespace

PackFileSink::PackFileSink(const fs::path& path) : file_(std::fopen(path.string().c_str(), "wb")) {
  if (file_) thread_ = std::thread([this] { Run(); });
}

PackFileSink::~PackFileSink() { Close(); }

// Writes without holding the lock, so that pieces can be queued meanwhile; writing_ tells Drain
// that an empty queue does not yet mean all is written. After a failure pieces are still taken off
// the queue but dropped, or Hand and Drain would wait forever.
void PackFileSink::Run() {
  std::unique_lock lock(lock_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
    if (queued_.empty()) return;  // stopping, and all is written
    std::vector<uint8_t> piece = std::move(queued_.front());
    queued_.pop_front();
    writing_ = true;
    lock.unlock();
    const bool wrote = failed_ || std::fwrite(piece.data(), 1, piece.size(), file_) == piece.size();
    piece.clear();
    lock.lock();
    spare_.push_back(std::move(piece));
    writing_ = false;
    failed_ = failed_ || !wrote;
    changed_.notify_all();
  }
}

// Queues the piece being filled, waiting while the queue is full.
void PackFileSink::Hand() {
  if (piece_.empty()) return;
  std::unique_lock lock(lock_);
  // With four pieces of 4 MiB waiting, the caller stops here until the thread takes one.
  changed_.wait(lock, [&] { return queued_.size() < kQueuedPieces; });
  queued_.push_back(std::move(piece_));
  piece_ = std::vector<uint8_t>();
  // A written piece again, its memory mapped already: new memory costs a page fault for every
  // page, which cost more than the copying into it.
  if (!spare_.empty()) {
    piece_ = std::move(spare_.back());
    spare_.pop_back();
  }
  changed_.notify_all();
}

// True means only that no write has failed so far; bytes still in piece_ or in the queue can fail
// later, which Close reports.
bool PackFileSink::Append(const uint8_t* bytes, size_t count) {
  if (!file_) return false;
  while (count > 0) {
    if (piece_.capacity() < kPieceBytes) piece_.reserve(kPieceBytes);
    const size_t room = kPieceBytes - piece_.size();
    const size_t take = count < room ? count : room;
    piece_.insert(piece_.end(), bytes, bytes + take);
    bytes += take;
    count -= take;
    if (piece_.size() == kPieceBytes) Hand();
  }
  std::lock_guard guard(lock_);
  return !failed_;
}

// Everything appended so far is in the file.
bool PackFileSink::Drain() {
  Hand();
  std::unique_lock lock(lock_);
  changed_.wait(lock, [&] { return queued_.empty() && !writing_; });
  return !failed_;
}

// Draining first leaves the writing thread idle, so this thread may use file_ itself. The position
// goes back to the end afterwards, or the next piece would land behind the patched bytes.
bool PackFileSink::WriteAt(uint64_t offset, const uint8_t* bytes, size_t count) {
  if (!file_ || !Drain()) return false;
  const long end = std::ftell(file_);
  const bool wrote = std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 &&
                     std::fwrite(bytes, 1, count, file_) == count && std::fseek(file_, end, SEEK_SET) == 0;
  if (!wrote) {
    std::lock_guard guard(lock_);
    failed_ = true;
  }
  return wrote;
}

// The result includes fclose, because buffered bytes may reach the disk only there. A later call,
// such as the destructor's, finds file_ null and returns false.
bool PackFileSink::Close() {
  if (!file_) return false;
  const bool drained = Drain();
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return drained && closed && !failed_;
}

}  // namespace kvtool
