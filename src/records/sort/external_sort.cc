#include "records/sort/external_sort.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "records/sort/memory_budget.h"

namespace kelvador {
namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
constexpr std::size_t kSmallestChunk = 64 * kKiB;
constexpr std::size_t kLargestChunk = 16 * kMiB;
constexpr std::size_t kLargestIoBuffer = 1 * kMiB;
constexpr std::size_t kMaxChunkRecords = 0xFFFFFFFFu;  // sorting index entries hold 32 bits

// A sorted chunk handed to the final merge in blocks of about 1 MiB; the pages
// of each block are given back once the merge asks for the next one. Freeing
// the chunks while the merge waits for the disk costs nothing, and at exit
// would cost their whole size.
class ConsumedChunkRecords : public SortedRecords {
 public:
  ConsumedChunkRecords(MappedBuffer& memory, std::size_t count, std::size_t length)
      : memory_(memory),
        remaining_(count),
        length_(length),
        block_records_(std::max<std::size_t>(1, kLargestIoBuffer / length)) {}

  std::int64_t NextBlock(const std::uint8_t** block) override {
    memory_.GiveBackPages(given_back_, offset_);
    given_back_ = offset_;
    if (remaining_ == 0) return 0;
    const std::size_t records = std::min(remaining_, block_records_);
    *block = memory_.data() + offset_;
    offset_ += records * length_;
    remaining_ -= records;
    return static_cast<std::int64_t>(records);
  }

 private:
  MappedBuffer& memory_;
  std::size_t remaining_;
  std::size_t length_;
  std::size_t block_records_;
  std::size_t offset_ = 0;      // where the next block starts
  std::size_t given_back_ = 0;  // pages before this are given back
};

}  // namespace

ExternalSort::ExternalSort(SortOptions options)
    : options_(std::move(options)),
      run_files_(RunFilePlace{options_.spill_folder, options_.spill_name,
                              options_.fallback_spill_folder}) {
  budget_ = options_.memory_budget != 0 ? options_.memory_budget : DefaultMemoryBudgetBytes();
  chunk_bytes_ = options_.chunk_bytes != 0
                     ? options_.chunk_bytes
                     : std::clamp(budget_ / 16, kSmallestChunk, kLargestChunk);
  io_buffer_bytes_ = std::min(kLargestIoBuffer, chunk_bytes_);
}

void ExternalSort::FixLength(std::size_t length) {
  have_length_ = true;
  length_ = length;
  if (length_ == 0) return;
  // A chunk and its sorting index together take about chunk_bytes.
  chunk_records_ =
      std::clamp<std::size_t>(chunk_bytes_ / (length_ + SortIndexBytes(1)), 1, kMaxChunkRecords);
  pool_.SetChunkBytes(chunk_records_ * length_);
  // In flight besides the kept chunks: the chunk being filled, one waiting,
  // one being sorted into another with its index, and the run file's two
  // write buffers.
  reserve_ = 4 * chunk_records_ * length_ + SortIndexBytes(chunk_records_) + 2 * io_buffer_bytes_;
}

// A buffer for the next chunk; when the system has none, the sorted chunks are
// spilled first (by the worker, which owns them while it runs) and their
// buffers taken. When not even that gives one, the run cannot keep its records.
bool ExternalSort::TakeFillingBuffer() {
  filling_.memory = pool_.Take();
  if (!filling_.memory) {
    if (worker_.running()) {
      filling_.memory = handover_.SpillAndTakeBuffer();
    } else {
      SpillToMakeRoom();
    }
    if (!filling_.memory) filling_.memory = pool_.Take();
  }
  if (!filling_.memory) SetStatus(kRunFileNotWritten);
  return static_cast<bool>(filling_.memory);
}

// An extract this large needs a second chunk: the worker starts and prepares
// it while this one fills. Without a thread, chunks are sorted here.
void ExternalSort::StartWorker() {
  worker_tried_ = true;
  if (worker_.Start([this](Chunk chunk) { ProcessChunk(std::move(chunk)); },
                    [this] { SpillToMakeRoom(); })) {
    handover_.StartPreparing();
  }
}

void ExternalSort::HandOverFilled() {
  Chunk full = std::move(filling_);
  filling_ = Chunk{};
  if (!worker_.running()) {
    ProcessChunk(std::move(full));
  } else {
    filling_.memory = handover_.HandOver(std::move(full));
  }
}

void ExternalSort::SetStatus(int code) {
  int expected = 0;
  status_.compare_exchange_strong(expected, code);
}

void ExternalSort::Fail(int code) {
  SetStatus(code);
  sorted_.clear();
  sorted_bytes_ = 0;
}

// Sorts a filled chunk into another buffer, with `index` as scratch
// (SortIndexBytes(chunk.count) bytes), and hands the filled one back for
// reuse, emptying `chunk`. Touches nothing but the pool, so the last chunk can
// be sorted while the worker still sorts its own. When no buffer can be had,
// the result has no memory and `chunk` is left as it was.
Chunk ExternalSort::SortChunk(Chunk& chunk, SortKey* index) {
  Chunk result{pool_.Take(chunk.count * length_), chunk.count};
  if (!result.memory) return Chunk{};
  SortRecords(chunk.memory.data(), chunk.count, length_, index, result.memory.data());
  pool_.GiveBack(std::move(chunk.memory));
  chunk = Chunk{};
  return result;
}

// Keeps a sorted chunk; merges the kept chunks into a run file when they and
// the chunks still in flight would pass the budget.
void ExternalSort::KeepSorted(Chunk chunk) {
  sorted_bytes_ += chunk.count * length_;
  sorted_.push_back(std::move(chunk));
  if (sorted_bytes_ + reserve_ > budget_) SpillSorted();
}

// Called by the owner of the sorted chunks when the system refused memory:
// spills them, so that their buffers come back to the pool, and lowers the
// budget to a chunk below what was held, so that later spills come before the
// limit is met again. Returns false when there was nothing to spill or the
// spill failed.
bool ExternalSort::SpillToMakeRoom() {
  if (sorted_.empty() || status_.load() != 0) return false;
  const std::size_t held = sorted_bytes_ + reserve_;
  const std::size_t chunk = chunk_records_ * length_;
  budget_ = std::min(budget_, held > chunk ? held - chunk : 0);
  SpillSorted();
  return status_.load() == 0;
}

// A filled chunk sorted into another buffer with the sort index; when the
// system gives no memory for either, sorted where it is.
Chunk ExternalSort::SortChunkOrInPlace(Chunk chunk) {
  if (sort_keys_ || sort_keys_.Allocate(SortIndexBytes(chunk_records_))) {
    Chunk result = SortChunk(chunk, reinterpret_cast<SortKey*>(sort_keys_.data()));
    if (result.memory) return result;
  }
  SortRecordsInPlace(chunk.memory.data(), chunk.count, length_);
  return chunk;
}

void ExternalSort::ProcessChunk(Chunk chunk) {
  if (status_.load() != 0) return;
  KeepSorted(SortChunkOrInPlace(std::move(chunk)));
}

void ExternalSort::SpillSorted() {
  std::vector<MemoryRecords> memory;
  memory.reserve(sorted_.size());
  std::vector<SortedRecords*> sources;
  std::int64_t records = 0;
  for (const Chunk& chunk : sorted_) {
    memory.emplace_back(chunk.memory.data(), static_cast<std::int64_t>(chunk.count));
    records += static_cast<std::int64_t>(chunk.count);
  }
  for (MemoryRecords& source : memory) sources.push_back(&source);
  const int result = run_files_.Write(sources, records, length_, io_buffer_bytes_);
  for (Chunk& chunk : sorted_) pool_.GiveBack(std::move(chunk.memory));
  sorted_.clear();
  sorted_bytes_ = 0;
  if (result != 0) Fail(result);
}

int ExternalSort::Finish() {
  Chunk last = std::move(filling_);
  filling_ = Chunk{};
  if (last.count == 0) last = Chunk{};
  Chunk last_sorted;
  if (worker_.running()) {
    worker_.Stop();
    // The last chunk is sorted here while the worker finishes the one before.
    MappedBuffer index;
    if (last.memory && status_.load() == 0 && index.Allocate(SortIndexBytes(last.count))) {
      last_sorted = SortChunk(last, reinterpret_cast<SortKey*>(index.data()));
    }
    worker_.Join();
  }
  if (last_sorted.memory) {
    if (status_.load() == 0) KeepSorted(std::move(last_sorted));
  } else if (last.memory) {
    ProcessChunk(std::move(last));  // no worker, or no memory to sort beside it
  }
  sort_keys_.Release();
  handover_.DropBuffers();
  return status_.load();
}

int ExternalSort::WriteSorted(BufferedWriter& out, const MergeProgress& progress) {
  if (length_ == 0) return out.ok() ? 0 : -1;
  std::vector<ConsumedChunkRecords> memory;
  memory.reserve(sorted_.size());
  for (Chunk& chunk : sorted_) memory.emplace_back(chunk.memory, chunk.count, length_);
  // The read buffers of the run files share what one chunk would take.
  const std::size_t read_buffer =
      std::max(length_, std::min(chunk_bytes_ / (run_files_.size() + 1), kLargestIoBuffer));
  const std::vector<std::unique_ptr<FileRecords>> files = run_files_.Readers(length_, read_buffer);
  std::vector<SortedRecords*> sources;
  for (ConsumedChunkRecords& source : memory) sources.push_back(&source);
  for (const auto& file : files) sources.push_back(file.get());
  return MergeRecords(sources, length_, out, progress);
}

}  // namespace kelvador
