#include "tools/kvtool/pack_pipeline.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "tools/kvtool/tool_io.h"

namespace fs = std::filesystem;

namespace kvtool {

bool FileTimeOf(const fs::path& path, uint64_t* time) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return false;
  const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::file_clock::to_sys(written).time_since_epoch());
  const int64_t units = since1970.count() / 100 + int64_t(11644473600) * 10000000;
  *time = units < 0 ? 0 : uint64_t(units);
  return true;
}

// ---- Reading ---------------------------------------------------------------------------------

PackReader::PackReader(const std::vector<PackFile>& files, uint64_t batchBytes, size_t ahead)
    : files_(files), batchBytes_(batchBytes), ahead_(ahead == 0 ? 1 : ahead), thread_([this] { Run(); }) {}

PackReader::~PackReader() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PackReader::Run() {
  PackBatch batch;
  auto hand = [&]() {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] { return stopping_ || ready_.size() < ahead_; });
    if (stopping_) return false;
    ready_.push_back(std::move(batch));
    batch = PackBatch{};
    changed_.notify_all();
    return true;
  };
  bool going = true;
  for (size_t i = 0; going && i < files_.size(); ++i) {
    const PackFile& file = files_[i];
    std::vector<uint8_t> bytes;
    BFW_File item;
    std::string error;
    if (!ReadWholeFile(file.path.string(), &bytes, &error)) {
      batch.error = error;
    } else if (!FileTimeOf(file.path, &item.info.lastWriteTime)) {
      batch.error = Join("cannot read the time of '", file.path.string(), "'");
    }
    if (!batch.error.empty()) {
      hand();
      going = false;
      break;
    }
    item.info.name = file.name;
    item.size = bytes.size();
    batch.bytes += bytes.size();
    batch.contents.push_back(std::move(bytes));  // the bytes stay where they are when `contents` grows
    item.data = batch.contents.back().data();
    batch.files.push_back(std::move(item));
    if (batch.bytes >= batchBytes_) going = hand();
  }
  if (going && !batch.files.empty()) hand();
  std::lock_guard guard(lock_);
  done_ = true;
  changed_.notify_all();
}

bool PackReader::Next(PackBatch* batch) {
  std::unique_lock lock(lock_);
  changed_.wait(lock, [&] { return !ready_.empty() || done_; });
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
    lock.lock();
    writing_ = false;
    failed_ = failed_ || !wrote;
    changed_.notify_all();
  }
}

// Queues the piece being filled, waiting while the queue is full.
void PackFileSink::Hand() {
  if (piece_.empty()) return;
  std::unique_lock lock(lock_);
  changed_.wait(lock, [&] { return queued_.size() < kQueuedPieces; });
  queued_.push_back(std::move(piece_));
  piece_ = std::vector<uint8_t>();
  changed_.notify_all();
}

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
