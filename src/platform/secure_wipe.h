#ifndef KELVADOR_PLATFORM_SECURE_WIPE_H_
#define KELVADOR_PLATFORM_SECURE_WIPE_H_

#include <cstddef>
#include <string>

namespace kelvador {

// Overwrites the `size` bytes at `data` with zeros by a call the compiler may
// not drop as a dead store (explicit_bzero, SecureZeroMemory).
void SecureWipe(void* data, std::size_t size);

// Overwrites every byte `text` holds, up to its capacity, and empties it; its
// memory stays with it.
void SecureWipe(std::string& text);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_SECURE_WIPE_H_
