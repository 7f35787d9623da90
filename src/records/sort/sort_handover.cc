#include "records/sort/sort_handover.h"

#include <utility>

namespace kelvador {

MappedBuffer SortHandover::HandOver(Chunk full) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !has_pending_; });
  pending_ = std::move(full);
  has_pending_ = true;
  // The next chunk to fill is taken now, before the worker can take the same
  // touched buffer as a sorting target: faults belong on its core.
  MappedBuffer next = PopBuffer();
  lock.unlock();
  changed_.notify_all();
  return next;
}

SortHandover::Work SortHandover::WaitForWork(Chunk* chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] {
    return has_pending_ || spill_requested_ || stopping_ ||
           (prepare_ahead_ && free_buffers_.empty());
  });
  if (has_pending_) {
    *chunk = std::move(pending_);
    pending_ = Chunk{};
    has_pending_ = false;
    lock.unlock();
    changed_.notify_all();
    return Work::kSort;
  }
  if (spill_requested_) return Work::kSpill;
  return stopping_ ? Work::kStop : Work::kPrepare;
}

MappedBuffer SortHandover::PopBuffer() {
  if (free_buffers_.empty()) return MappedBuffer{};
  MappedBuffer buffer = std::move(free_buffers_.back());
  free_buffers_.pop_back();
  return buffer;
}

MappedBuffer SortHandover::TakeBuffer() {
  std::lock_guard<std::mutex> lock(mutex_);
  return PopBuffer();
}

void SortHandover::PutBuffer(MappedBuffer buffer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    free_buffers_.push_back(std::move(buffer));
  }
  changed_.notify_all();
}

void SortHandover::DropBuffers() {
  std::vector<MappedBuffer> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(free_buffers_);
  }
}

void SortHandover::StartPreparing() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    prepare_ahead_ = true;
  }
  changed_.notify_all();
}

void SortHandover::StopPreparing() {
  std::lock_guard<std::mutex> lock(mutex_);
  prepare_ahead_ = false;
}

void SortHandover::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

MappedBuffer SortHandover::SpillAndTakeBuffer() {
  std::unique_lock<std::mutex> lock(mutex_);
  prepare_ahead_ = false;
  spill_requested_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return !spill_requested_; });
  return PopBuffer();
}

void SortHandover::SpillDone() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    spill_requested_ = false;
  }
  changed_.notify_all();
}

}  // namespace kelvador
