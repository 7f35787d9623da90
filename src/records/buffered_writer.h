#ifndef KELVADOR_RECORDS_BUFFERED_WRITER_H_
#define KELVADOR_RECORDS_BUFFERED_WRITER_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/mapped_buffer.h"
#include "records/sort/thread_annotations.h"

namespace kelvador {

// Collects bytes in a large buffer and writes them to a file descriptor it does
// not own. The first failing write is remembered; later appends do nothing and
// Flush reports it. A writer made `in_background` hands each full buffer to its
// writer thread (started with the first full buffer, kept for the writer's
// life) and goes on filling a second buffer, so producing the bytes and
// copying them into the file overlap on two cores.
class BufferedWriter {
 public:
  // A writer with buffers of `capacity` bytes (at least 1). Where the system
  // gives no memory for them, it still works, more slowly: a writer
  // `in_background` without a second buffer writes in the calling thread, and
  // one without any buffer writes every piece straight to the file.
  BufferedWriter(int fd, std::size_t capacity, bool in_background = false);
  // Waits for a write still in flight and ends the writer thread; does not flush.
  ~BufferedWriter();
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  bool ok() const { return !failed_.load(std::memory_order_relaxed); }

  // The system's error number of the first failing write (ENOSPC when the
  // file took nothing more); 0 while none failed. Read it after Finish.
  int error_number() const { return error_number_.load(std::memory_order_relaxed); }

  // Asks the system to start putting each written buffer on disk at once, so
  // that a final fsync finds little left to do. Where the system has no such
  // request, nothing changes.
  void StartWritebackEarly() { start_writeback_ = true; }

  // For a regular file written from its start: whole blocks go from the
  // writer's own buffers to the disk, past the system's file cache, so that
  // writing a large file takes no fresh memory for cached pages. The last
  // partial block, and everything after a write the file system refuses so,
  // goes through the cache as usual. Call before the first Append; where the
  // system has no such writing, nothing changes.
  void BypassFileCache();

  void Append(const void* data, std::size_t size) {
    if (size < capacity_ - used_) {
      std::memcpy(buffer_.data() + used_, data, size);
      used_ += size;
    } else {
      AppendSlow(static_cast<const std::uint8_t*>(data), size);
    }
  }

  // Writes out what is buffered and waits for it. Returns 0, or -1 when any
  // write failed.
  int Flush();

  // Ends the writing of bytes produced with `result` (0 when producing them
  // went well): flushes when it did, and in every case waits for a write still
  // in flight, so that the descriptor may be closed or removed afterwards.
  // Returns 0, or -1 when `result` or any write failed.
  int Finish(int result);

 private:
  void AppendSlow(const std::uint8_t* data, std::size_t size);
  // Writes the full buffer, in the background when asked for; empties it.
  void WriteBuffer();
  void WaitForBackgroundWrite();
  bool StartWriterThread();
  void RunWriterThread();
  void WriteAll(const std::uint8_t* data, std::size_t size);
  void StopBypassingFileCache();

  int fd_;
  bool in_background_;
  bool start_writeback_ = false;
  bool bypass_cache_ = false;  // whole blocks are written past the file cache
  // Mapped, so page aligned as writing past the file cache needs.
  MappedBuffer buffer_;
  MappedBuffer spare_;  // being written in the background
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::atomic<bool> failed_{false};

  // The hand-over to the writer thread: the size of spare_'s bytes to write
  // while one is in flight, and the end of the thread's work.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t in_flight_ GUARDED_BY(mutex_) = 0;
  bool has_write_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  bool thread_tried_ = false;  // a thread is asked for once
  std::atomic<int> error_number_{0};
  std::thread background_;
};

}  // namespace kelvador

#endif  // KELVADOR_RECORDS_BUFFERED_WRITER_H_
