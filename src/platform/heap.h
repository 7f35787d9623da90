#ifndef KELVADOR_PLATFORM_HEAP_H_
#define KELVADOR_PLATFORM_HEAP_H_

#include <cstddef>

namespace kelvador {

// Has the allocator keep up to `bytes` of freed heap for reuse instead of
// handing the top of the heap back to the system whenever it is freed. Call
// once at the start of the process; does nothing where the allocator has no
// such setting.
void KeepFreedHeap(std::size_t bytes);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_HEAP_H_
