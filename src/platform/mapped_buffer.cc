/*
 * MappedBuffer keeps one mapping in data_ and size_, taken and given back through the per-platform
 * page calls. Allocate releases any earlier mapping first, and Release resets both fields, so a
 * buffer can be allocated again.
 */
#include "platform/mapped_buffer.h"

#include <algorithm>

namespace kelvador {

bool MappedBuffer::Allocate(std::size_t size) {
  Release();
  // One byte is mapped for zero so that a successful Allocate always has non-null data.
  if (size == 0) size = 1;
  data_ = MapPages(size);
  if (data_ == nullptr) return false;
  size_ = size;
  return true;
}

void MappedBuffer::Prefault(std::size_t bytes) {
  bytes = std::min(bytes, size_);
  if (bytes == 0) return;
  const std::size_t whole_pages = (bytes + kMemoryPage - 1) / kMemoryPage * kMemoryPage;
  if (!PopulatePages(data_, whole_pages)) TouchEveryPage(data_, bytes);
}

void MappedBuffer::GiveBackPages(std::size_t begin, std::size_t end) {
  const std::size_t first = begin / kMemoryPage * kMemoryPage;
  // Both ends round down: begin 5000 and end 9000 give 4096 and 8192, so one page is freed.
  const std::size_t last = std::min(end, size_) / kMemoryPage * kMemoryPage;
  if (first < last) DiscardPages(data_ + first, last - first);
}

void MappedBuffer::Release() {
  if (data_ != nullptr) UnmapPages(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace kelvador
