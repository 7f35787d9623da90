#include "platform/secure_wipe.h"

namespace kelvador {

void SecureWipe(std::string& text) {
  // Bytes past the size may hold what a longer text left there.
  text.resize(text.capacity());
  SecureWipe(text.data(), text.size());
  text.clear();
}

}  // namespace kelvador
