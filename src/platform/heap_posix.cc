#include <climits>  // first: it defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/heap.h"

namespace kelvador {

void KeepFreedHeap([[maybe_unused]] std::size_t bytes) {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes));
#endif
}

}  // namespace kelvador
