// Mapped memory on POSIX systems: anonymous private mappings.
#include <sys/mman.h>

#include "platform/mapped_buffer.h"

namespace kelvador {

std::uint8_t* MappedBuffer::MapPages(std::size_t size) {
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // No huge pages are asked for: the system clears a 2 MiB page whole at its
  // first touch, past the caches, while a cleared 4 KiB page is written while
  // it is still cached.
  return block == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(block);
}

void MappedBuffer::UnmapPages(std::uint8_t* data, std::size_t size) { munmap(data, size); }

bool MappedBuffer::PopulatePages([[maybe_unused]] std::uint8_t* data,
                                 [[maybe_unused]] std::size_t size) {
#if defined(MADV_POPULATE_WRITE)
  // One request instead of a fault per page, where the system knows it.
  return madvise(data, size, MADV_POPULATE_WRITE) == 0;
#else
  return false;
#endif
}

void MappedBuffer::DiscardPages(std::uint8_t* data, std::size_t size) {
  madvise(data, size, MADV_DONTNEED);
}

}  // namespace kelvador
