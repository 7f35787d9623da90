#include "records/buffered_writer.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/file_writer.h"

namespace kelvador {
namespace {

bool OnBlockBoundary(const std::uint8_t* data) {
  return reinterpret_cast<std::uintptr_t>(data) % kDiskBlock == 0;
}

}  // namespace

BufferedWriter::BufferedWriter(int fd, std::size_t capacity, bool in_background)
    : fd_(fd), in_background_(in_background), capacity_(capacity == 0 ? 1 : capacity) {
  // Without memory for a buffer the bytes go straight to the file; without
  // memory for a second one the writes are made in this thread.
  if (!buffer_.Allocate(capacity_)) {
    capacity_ = 0;
    in_background_ = false;
    return;
  }
  if (in_background_ && !spare_.Allocate(capacity_)) in_background_ = false;
}

BufferedWriter::~BufferedWriter() {
  if (!background_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  background_.join();
}

void BufferedWriter::BypassFileCache() { bypass_cache_ = kelvador::BypassFileCache(fd_, true); }

void BufferedWriter::StopBypassingFileCache() {
  bypass_cache_ = false;
  // Failing, it would leave later writes refused for their alignment.
  if (!kelvador::BypassFileCache(fd_, false)) failed_ = true;
}

void BufferedWriter::WaitForBackgroundWrite() {
  if (!background_.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !has_write_; });
}

bool BufferedWriter::StartWriterThread() {
  if (!thread_tried_) {
    thread_tried_ = true;
    try {
      background_ = std::thread([this] { RunWriterThread(); });
    } catch (const std::system_error&) {  // no thread to be had: buffers are written here
    }
  }
  return background_.joinable();
}

// Writes each buffer handed over, one at a time and in order, until stopped.
void BufferedWriter::RunWriterThread() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return has_write_ || stopping_; });
    if (!has_write_) return;
    const std::size_t size = in_flight_;
    lock.unlock();
    WriteAll(spare_.data(), size);
    lock.lock();
    has_write_ = false;
    changed_.notify_all();
  }
}

void BufferedWriter::WriteAll(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  while (size > 0 && !failed_.load(std::memory_order_relaxed)) {
    if (bypass_cache_ && (size < kDiskBlock || !OnBlockBoundary(data))) StopBypassingFileCache();
    // Past the cache only whole blocks; a partial one follows through the cache.
    const std::size_t piece = bypass_cache_ ? size - size % kDiskBlock : size;
    const std::int64_t done = WriteToFile(fd_, data, piece);
    if (done == kWriteNeedsCache && bypass_cache_) {  // this file system wants other blocks
      StopBypassingFileCache();
      continue;
    }
    if (done < 0) {
      error_number_ = errno;  // WriteToFile leaves the system's reason
      failed_ = true;
      return;
    }
    if (done == 0) {  // no progress on a regular file means no space
      error_number_ = ENOSPC;
      failed_ = true;
      return;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
    // A short write leaves the file's end off a block boundary.
    if (bypass_cache_ && static_cast<std::size_t>(done) % kDiskBlock != 0) StopBypassingFileCache();
  }
  if (start_writeback_ && !bypass_cache_ && size == 0) StartWriteback(fd_);
}

void BufferedWriter::WriteBuffer() {
  const std::size_t full = used_;
  used_ = 0;
  WaitForBackgroundWrite();  // one write at a time, in order
  if (!in_background_) {
    WriteAll(buffer_.data(), full);
    return;
  }
  std::swap(buffer_, spare_);
  if (!StartWriterThread()) {
    WriteAll(spare_.data(), full);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    in_flight_ = full;
    has_write_ = true;
  }
  changed_.notify_all();
}

void BufferedWriter::AppendSlow(const std::uint8_t* data, std::size_t size) {
  if (!ok()) return;
  if (capacity_ == 0) {
    WriteAll(data, size);
    return;
  }
  const std::size_t room = capacity_ - used_;
  std::memcpy(buffer_.data() + used_, data, room);
  used_ += room;
  data += room;
  size -= room;
  WriteBuffer();
  if (size >= capacity_) {  // a large piece goes out without a copy, after what came before
    WaitForBackgroundWrite();
    WriteAll(data, size);
    return;
  }
  std::memcpy(buffer_.data(), data, size);
  used_ = size;
}

int BufferedWriter::Flush() {
  if (ok() && used_ > 0) WriteBuffer();
  WaitForBackgroundWrite();
  return ok() ? 0 : -1;
}

int BufferedWriter::Finish(int result) {
  if (result == 0) return Flush();
  WaitForBackgroundWrite();
  return -1;
}

}  // namespace kelvador
