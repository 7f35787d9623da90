#ifndef KELVADOR_RECORDS_SORT_SORT_WORKER_H_
#define KELVADOR_RECORDS_SORT_SORT_WORKER_H_

#include <functional>
#include <thread>

#include "records/sort/chunk_pool.h"
#include "records/sort/sort_handover.h"

namespace kelvador {

// The background thread that sorts the chunks the fetch loop hands over and,
// when idle with no buffer to spare, prepares one: the first touch of fresh
// memory is costly, and here it happens on the second core instead of in the
// fetch loop.
class SortWorker {
 public:
  SortWorker(SortHandover& handover, const ChunkPool& pool) : handover_(handover), pool_(pool) {}
  // Stops the thread and waits for it.
  ~SortWorker();
  SortWorker(const SortWorker&) = delete;
  SortWorker& operator=(const SortWorker&) = delete;

  // Starts the thread, which calls `sort` with every chunk handed over and
  // `spill` when the fetch loop asks for room. Returns false when no thread is
  // had.
  bool Start(std::function<void(Chunk)> sort, std::function<void()> spill);
  bool running() const { return thread_.joinable(); }

  // Asks the thread to end once every chunk handed over is sorted.
  void Stop() { handover_.Stop(); }
  // Waits for the thread to end; Stop comes first.
  void Join();

 private:
  void Run();

  SortHandover& handover_;
  const ChunkPool& pool_;
  std::function<void(Chunk)> sort_;
  std::function<void()> spill_;
  std::thread thread_;
};

}  // namespace kelvador

#endif  // KELVADOR_RECORDS_SORT_SORT_WORKER_H_
