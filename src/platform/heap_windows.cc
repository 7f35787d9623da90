// The Windows heap has no trim threshold to set.
#include "platform/heap.h"

namespace kelvador {

void KeepFreedHeap(std::size_t) {}

}  // namespace kelvador
