/*
 * Shared steps of reading a whole file while leaving no stray copy of its bytes in memory: chunks
 * are appended with wiping growth, and the end wipes the chunk buffer and, on failure, the content
 * as well.
 */
#include "platform/regular_file.h"

#include <cerrno>
#include <cstring>

#include "platform/secure_wipe.h"

namespace kelvador {

std::string ReadFailureReason(int error_number) {
  switch (error_number) {
    case EINVAL:
      return "not a regular file";
    case EFBIG:
      return "larger than 64 MiB";
    // An errno of 0 left by a failure is reported as an I/O error.
    case 0:
      return std::strerror(EIO);
    default:
      return std::strerror(error_number);
  }
}

void AppendLeavingNoCopy(std::string* content, const char* data, std::size_t size) {
  if (content->size() + size > content->capacity()) {
    std::string larger;
    // Twice the needed size, so a file read in many chunks regrows only a few times.
    larger.reserve(2 * (content->size() + size));
    larger = *content;
    SecureWipe(*content);
    content->swap(larger);
  }
  content->append(data, size);
}

int AppendReadChunk(std::string* content, const char* chunk, std::size_t size) {
  // The file may grow after it was examined.
  if (content->size() + size > static_cast<std::size_t>(kMaxWholeFileBytes)) return EFBIG;
  AppendLeavingNoCopy(content, chunk, size);
  return 0;
}

int EndWholeFileRead(std::string* content, char* chunk, std::size_t chunk_size, int error) {
  SecureWipe(chunk, chunk_size);
  if (error == 0) return 0;
  SecureWipe(*content);
  content->clear();
  errno = error;
  return -1;
}

}  // namespace kelvador
