/*
 * Merges fixed-length record sources, each ascending, into one ascending stream. A source hands
 * out its records in blocks through NextBlock: memory in a single block, a file through positional
 * reads into its own buffer. MergeRecords keeps one head per non-empty source in a binary heap
 * ordered by a cached 8-byte big-endian prefix and then the remaining bytes. It writes the
 * smallest head, refills that head from its source's next block when the block runs out, and sifts
 * it down. Once a single source is left, its remaining blocks are copied whole without comparing.
 */
#include "records/sort/record_merge.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/read_at.h"
#include "records/sort/record_sort.h"

namespace kelvador {

// Gives every record on the first call; count_ is then cleared, so every later call returns 0 (the
// end).
std::int64_t MemoryRecords::NextBlock(const std::uint8_t** block) {
  *block = data_;
  const std::int64_t count = count_;
  count_ = 0;
  return count;
}

// buffer_records_ is at least 1, so a buffer_bytes smaller than one record still reads one record
// per block. The nothrow allocation may give null, which NextBlock reports as -1.
FileRecords::FileRecords(int fd, std::int64_t count, std::size_t length, std::size_t buffer_bytes)
    : fd_(fd), remaining_(count), length_(length),
      buffer_records_(std::max<std::size_t>(1, buffer_bytes / length)),
      buffer_(new (std::nothrow) std::uint8_t[buffer_records_ * length]) {}

std::int64_t FileRecords::NextBlock(const std::uint8_t** block) {
  if (remaining_ == 0) return 0;
  if (!buffer_) return -1;
  const std::int64_t records =
      std::min<std::int64_t>(remaining_, static_cast<std::int64_t>(buffer_records_));
  const std::size_t bytes = static_cast<std::size_t>(records) * length_;
  std::size_t done = 0;
  while (done < bytes) {
    const std::int64_t got = ReadAt(fd_, buffer_.get() + done, bytes - done, offset_ + done);
    // A read interrupted by a signal is retried from the same offset, with nothing lost.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return -1;  // a run file shorter than its records is damaged
    done += static_cast<std::size_t>(got);
  }
  offset_ += static_cast<std::int64_t>(bytes);
  remaining_ -= records;
  *block = buffer_.get();
  return records;
}

namespace {

// Progress and the writer's state are checked once per 65536 records in the heap loop rather than
// per record.
constexpr std::int64_t kProgressEvery = 1 << 16;

// One source's place in the merge: the current record, its cached prefix at offset 0 so most
// comparisons read no record bytes, and the end of the current block.
struct Head {
  std::uint64_t prefix;
  const std::uint8_t* record;
  const std::uint8_t* end;
  SortedRecords* source;
};

}  // namespace

int MergeRecords(const std::vector<SortedRecords*>& sources, std::size_t length,
                 BufferedWriter& out, const MergeProgress& progress) {
  std::vector<Head> heap;
  heap.reserve(sources.size());
  for (SortedRecords* source : sources) {
    const std::uint8_t* block = nullptr;
    const std::int64_t count = source->NextBlock(&block);
    if (count < 0) return -1;
    if (count == 0) continue;
    heap.push_back(Head{RecordPrefix(block, 0, length), block,
                        block + static_cast<std::size_t>(count) * length, source});
  }
  // Reversing RecordLess turns the std heap functions' max-heap into a min-heap, so front() always
  // holds the smallest record.
  const auto greater = [length](const Head& a, const Head& b) {
    return RecordLess(b.prefix, b.record, a.prefix, a.record, length);
  };
  std::make_heap(heap.begin(), heap.end(), greater);

  std::int64_t merged = 0;
  std::int64_t next_report = kProgressEvery;
  while (heap.size() > 1) {
    Head& top = heap.front();
    out.Append(top.record, length);
    top.record += length;
    if (++merged == next_report) {
      if (progress) progress(merged);
      if (!out.ok()) return -1;
      next_report += kProgressEvery;
    }
    // The head's block is used up. The old pointers are dropped, since a block is only valid until
    // the next NextBlock call.
    if (top.record == top.end) {
      const std::uint8_t* block = nullptr;
      const std::int64_t count = top.source->NextBlock(&block);
      if (count < 0) return -1;
      if (count == 0) {
        // pop_heap swaps the spent head with the last entry and sifts that entry down among the
        // rest, which are still a valid heap.
        std::pop_heap(heap.begin(), heap.end(), greater);
        heap.pop_back();
        continue;
      }
      top.record = block;
      top.end = block + static_cast<std::size_t>(count) * length;
    }
    top.prefix = RecordPrefix(top.record, 0, length);
    // Sift the new head down: the smaller child moves up while it sorts first.
    std::size_t hole = 0;
    // Copying the head out lets children move up into the hole, with a single write at the end
    // instead of a swap at every level.
    const Head moving = top;
    for (;;) {
      std::size_t child = 2 * hole + 1;
      if (child >= heap.size()) break;
      if (child + 1 < heap.size() && greater(heap[child], heap[child + 1])) ++child;
      // Stops when the moving head does not sort after the smaller child; equal records stop it at
      // once, so ties cost no moves.
      if (!greater(moving, heap[child])) break;
      heap[hole] = heap[child];
      hole = child;
    }
    heap[hole] = moving;
  }
  // With one source left, the rest of its current block and then each further block go out in one
  // Append each.
  if (!heap.empty()) {
    Head& last = heap.front();
    const std::uint8_t* block = last.record;
    // For example, length 2 and 6 bytes left between record and end give count 3.
    std::int64_t count = (last.end - last.record) / static_cast<std::int64_t>(length);
    while (count > 0) {
      out.Append(block, static_cast<std::size_t>(count) * length);
      merged += count;
      count = last.source->NextBlock(&block);
      if (count < 0) return -1;
    }
    // Reports the final total, which is usually not a multiple of 65536, so callers see the exact
    // count.
    if (progress) progress(merged);
  }
  // Catches writer failures after the last progress check, including all of the final copy.
  return out.ok() ? 0 : -1;
}

}  // namespace kelvador
