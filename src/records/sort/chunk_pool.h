#ifndef KELVADOR_RECORDS_SORT_CHUNK_POOL_H_
#define KELVADOR_RECORDS_SORT_CHUNK_POOL_H_

#include <cstddef>

#include "platform/mapped_buffer.h"
#include "records/sort/sort_handover.h"

namespace kelvador {

// The buffers chunks of records are stored and sorted in, all of one size:
// reused from the hand-over's pool where one is free, mapped from the system
// otherwise.
class ChunkPool {
 public:
  explicit ChunkPool(SortHandover& handover) : handover_(handover) {}

  // Sets the size of every buffer; before the first is taken.
  void SetChunkBytes(std::size_t bytes) { chunk_bytes_ = bytes; }

  // A freshly mapped buffer whose first `prefault_bytes` are provided at once;
  // empty when the memory is not had. Every chunk's memory is mapped here.
  MappedBuffer AllocateChunk(std::size_t prefault_bytes) const;

  // A buffer from the pool, or else AllocateChunk(prefault_bytes).
  MappedBuffer Take(std::size_t prefault_bytes = 0) const;

  // Returns a buffer to the pool for reuse.
  void GiveBack(MappedBuffer buffer) const { handover_.PutBuffer(std::move(buffer)); }

 private:
  SortHandover& handover_;
  std::size_t chunk_bytes_ = 0;
};

}  // namespace kelvador

#endif  // KELVADOR_RECORDS_SORT_CHUNK_POOL_H_
