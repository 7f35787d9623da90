/*
 * Hands out chunk buffers, reusing a freed one from the hand-over before mapping a new one of the
 * set chunk size.
 */
#include "records/sort/chunk_pool.h"

namespace kelvador {

MappedBuffer ChunkPool::AllocateChunk(std::size_t prefault_bytes) const {
  MappedBuffer buffer;
  if (buffer.Allocate(chunk_bytes_) && prefault_bytes != 0) buffer.Prefault(prefault_bytes);
  return buffer;
}

MappedBuffer ChunkPool::Take(std::size_t prefault_bytes) const {
  if (MappedBuffer buffer = handover_.TakeBuffer()) return buffer;
  return AllocateChunk(prefault_bytes);
}

}  // namespace kelvador
