#ifndef KELVADOR_RECORDS_SORT_SORT_HANDOVER_H_
#define KELVADOR_RECORDS_SORT_SORT_HANDOVER_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/mapped_buffer.h"
#include "records/sort/thread_annotations.h"

namespace kelvador {

// A chunk of records stored one after another; `count` of them are filled.
struct Chunk {
  MappedBuffer memory;
  std::size_t count = 0;
};

// What passes between the fetch loop and the sort worker: the filled chunk
// waiting to be sorted, and the chunk buffers whose pages are already touched
// (sorted chunks' sources, spilled chunks, and one the worker prepares while
// idle). Fresh pages are costly, so buffers are reused rather than given back
// and mapped again. Every field is guarded by the one mutex.
class SortHandover {
 public:
  // What the worker is to do next.
  enum class Work { kSort, kSpill, kPrepare, kStop };

  // Fetch loop: waits until the worker has taken the chunk before, hands over
  // `full` and returns a touched buffer for the next chunk (empty when none).
  MappedBuffer HandOver(Chunk full);

  // Worker: waits for something to do. For kSort, *chunk is the chunk to sort;
  // kSpill asks it to spill its sorted chunks (then SpillDone); kPrepare asks
  // for a fresh buffer (PutBuffer it, or StopPreparing); kStop comes only once
  // no chunk is waiting.
  Work WaitForWork(Chunk* chunk);

  // A touched buffer from the pool, or an empty one.
  MappedBuffer TakeBuffer();
  // Puts a buffer into the pool.
  void PutBuffer(MappedBuffer buffer);
  // Releases every buffer of the pool.
  void DropBuffers();

  // Asks the worker to keep one buffer prepared while idle, from now on.
  void StartPreparing();
  // No buffer could be prepared: the fetch loop maps its own from now on.
  void StopPreparing();
  // Asks the worker to end once the chunk it has is sorted.
  void Stop();

  // Fetch loop, when the system gave no memory: stops the preparing, asks the
  // worker to spill its sorted chunks (a chunk still waiting is sorted first)
  // and waits for it; returns a buffer from the pool, empty when none.
  MappedBuffer SpillAndTakeBuffer();
  // Worker: the spill asked for is done.
  void SpillDone();

 private:
  MappedBuffer PopBuffer() REQUIRES(mutex_);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool has_pending_ GUARDED_BY(mutex_) = false;
  Chunk pending_ GUARDED_BY(mutex_);
  std::vector<MappedBuffer> free_buffers_ GUARDED_BY(mutex_);
  // True once the first chunk is half full, so that a small extract maps no
  // memory it will not use; false again once preparing failed.
  bool prepare_ahead_ GUARDED_BY(mutex_) = false;
  bool spill_requested_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
};

}  // namespace kelvador

#endif  // KELVADOR_RECORDS_SORT_SORT_HANDOVER_H_
