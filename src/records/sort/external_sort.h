#ifndef KELVADOR_RECORDS_SORT_EXTERNAL_SORT_H_
#define KELVADOR_RECORDS_SORT_EXTERNAL_SORT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapped_buffer.h"
#include "records/buffered_writer.h"
#include "records/sort/chunk_pool.h"
#include "records/sort/record_merge.h"
#include "records/sort/record_sort.h"
#include "records/sort/run_files.h"
#include "records/sort/sort_handover.h"
#include "records/sort/sort_worker.h"

namespace kelvador {

// How the records are sized and where they spill. Zero sizes take defaults.
struct SortOptions {
  // Bytes the records, the sorting index and the buffers may hold together;
  // 0 takes DefaultMemoryBudgetBytes() (records/sort/memory_budget.h).
  std::size_t memory_budget = 0;
  // Bytes of one chunk of records; 0 derives it from the budget (1/16, from
  // 64 KiB to 16 MiB).
  std::size_t chunk_bytes = 0;
  std::string spill_folder = ".";  // where sorted runs go past the budget
  std::string spill_name;          // names the run files (the target's last component)
  // Where run files go when none can be made in spill_folder; empty: nowhere else.
  std::string fallback_spill_folder;
};

// Records of one length, stored flat in large chunks without an allocation
// per record. A filled chunk is sorted by the sort worker while rows are still
// being fetched; past the memory budget the sorted chunks are merged into a
// run file. The order is produced when the records are written: merging every
// chunk and run file.
class ExternalSort {
 public:
  explicit ExternalSort(SortOptions options);
  ExternalSort(const ExternalSort&) = delete;
  ExternalSort& operator=(const ExternalSort&) = delete;

  // Stores a copy of `record`. Returns 1, or 0 when it is not stored: memory
  // ran out, its length differs from the first record's, or an earlier run
  // file failed (Finish then says which).
  int Add(std::string_view record) {
    if (status_.load(std::memory_order_relaxed) != 0) return 0;
    if (!have_length_) {
      FixLength(record.size());
    } else if (record.size() != length_) {
      return 0;
    }
    if (length_ == 0) {
      ++count_;
      return 1;
    }
    if (!filling_.memory && !TakeFillingBuffer()) return 0;
    std::memcpy(filling_.memory.data() + filling_.count * length_, record.data(), length_);
    ++count_;
    ++filling_.count;
    if (!worker_tried_ && filling_.count > chunk_records_ / 2) StartWorker();
    if (filling_.count == chunk_records_) HandOverFilled();
    return 1;
  }

  std::int64_t count() const { return count_; }
  std::size_t record_length() const { return length_; }
  bool spilled() const { return !run_files_.empty(); }

  // Sorts what is left and waits for the sort worker; afterwards Add must not
  // be called. Returns 0, kRunFileNotCreated or kRunFileNotWritten.
  int Finish();

  // After Finish returned 0: writes every record in ascending unsigned byte
  // order, identical ones all kept, to `out`, giving the records' memory back
  // as they are written. Returns 0, or -1 when a run file cannot be read or
  // `out` failed.
  int WriteSorted(BufferedWriter& out, const MergeProgress& progress);

 private:
  void FixLength(std::size_t length);
  bool TakeFillingBuffer();
  void StartWorker();
  void HandOverFilled();

  // The sorting side: run by the sort worker while it runs, by the fetch
  // loop's thread when there is none and after Finish.
  void ProcessChunk(Chunk chunk);
  Chunk SortChunk(Chunk& chunk, SortKey* index);
  Chunk SortChunkOrInPlace(Chunk chunk);
  void KeepSorted(Chunk chunk);
  bool SpillToMakeRoom();
  void SpillSorted();
  void SetStatus(int code);
  void Fail(int code);

  SortOptions options_;
  std::size_t budget_ = 0;
  std::size_t chunk_bytes_ = 0;
  std::size_t io_buffer_bytes_ = 0;
  // Fixed by the first record.
  std::size_t length_ = 0;  // of every record
  bool have_length_ = false;
  std::size_t chunk_records_ = 0;
  std::size_t reserve_ = 0;  // memory kept free for chunks in flight and buffers

  std::atomic<int> status_{0};  // set by the sorting side, read by the fetch loop

  // The fetch loop's.
  std::int64_t count_ = 0;
  Chunk filling_;
  bool worker_tried_ = false;  // a thread is asked for once

  // Owned by the sorting side.
  std::vector<Chunk> sorted_;  // sorted chunks in memory
  std::size_t sorted_bytes_ = 0;
  RunFiles run_files_;
  MappedBuffer sort_keys_;

  // Declared last: the worker stops before what it uses goes.
  SortHandover handover_;
  ChunkPool pool_{handover_};
  SortWorker worker_{handover_, pool_};
};

}  // namespace kelvador

#endif  // KELVADOR_RECORDS_SORT_EXTERNAL_SORT_H_
