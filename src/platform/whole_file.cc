#include "platform/whole_file.h"

#include <cerrno>
#include <cstdio>

#include "platform/secure_wipe.h"

namespace kelvador {

int ReadFileBytes(const std::string& file_name, std::string* content) {
  content->clear();
  std::FILE* file = std::fopen(file_name.c_str(), "rb");
  if (file == nullptr) return -1;
  // Settings files hold enciphered passwords: the file is read without the
  // stream's own buffer, and every copy made here is wiped before it is let go.
  std::setvbuf(file, nullptr, _IONBF, 0);
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (content->size() + got > content->capacity()) {
      std::string larger;
      larger.reserve(2 * (content->size() + got));
      larger = *content;
      SecureWipe(*content);
      content->swap(larger);
    }
    content->append(buffer, got);
  }
  SecureWipe(buffer, sizeof buffer);
  const bool failed = std::ferror(file) != 0;
  const int read_error = errno;  // the caller may name the reason
  std::fclose(file);
  if (failed) errno = read_error;
  return failed ? -1 : 0;
}

}  // namespace kelvador
