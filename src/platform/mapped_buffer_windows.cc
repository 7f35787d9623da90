// Mapped memory on Windows: blocks come straight from VirtualAlloc and go back
// with VirtualFree.
#include <windows.h>

#include "platform/mapped_buffer.h"

namespace kelvador {

std::uint8_t* MappedBuffer::MapPages(std::size_t size) {
  return static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void MappedBuffer::UnmapPages(std::uint8_t* data, std::size_t) {
  VirtualFree(data, 0, MEM_RELEASE);
}

bool MappedBuffer::PopulatePages(std::uint8_t*, std::size_t) { return false; }

void MappedBuffer::DiscardPages(std::uint8_t* data, std::size_t size) {
  VirtualFree(data, size, MEM_DECOMMIT);
}

}  // namespace kelvador
