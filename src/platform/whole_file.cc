#include "platform/whole_file.h"

#include <cerrno>
#include <cstdio>

namespace kelvador {

int ReadFileBytes(const std::string& file_name, std::string* content) {
  content->clear();
  std::FILE* file = std::fopen(file_name.c_str(), "rb");
  if (file == nullptr) return -1;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content->append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int read_error = errno;  // the caller may name the reason
  std::fclose(file);
  if (failed) errno = read_error;
  return failed ? -1 : 0;
}

}  // namespace kelvador
