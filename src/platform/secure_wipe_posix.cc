/*
 * Wipes memory with explicit_bzero, skipping the call for zero bytes.
 */
#include <string.h>

#include "platform/secure_wipe.h"

namespace kelvador {

void SecureWipe(void* data, std::size_t size) {
  if (size != 0) explicit_bzero(data, size);
}

}  // namespace kelvador
