#include "platform/regular_file.h"

#include "platform/secure_wipe.h"

namespace kelvador {

void AppendLeavingNoCopy(std::string* content, const char* data, std::size_t size) {
  if (content->size() + size > content->capacity()) {
    std::string larger;
    larger.reserve(2 * (content->size() + size));
    larger = *content;
    SecureWipe(*content);
    content->swap(larger);
  }
  content->append(data, size);
}

}  // namespace kelvador
