// Writing files on Windows: every write goes through the file cache, which a
// descriptor cannot be switched past once open.
#include <io.h>

#include <cerrno>
#include <climits>

#include "platform/file_writer.h"

namespace kelvador {

std::int64_t WriteToFile(int fd, const void* data, std::size_t size) {
  const unsigned int piece = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
  for (;;) {
    const int done = _write(fd, data, piece);
    if (done >= 0) return done;
    if (errno == EINTR) continue;
    return -1;
  }
}

bool BypassFileCache(int, bool bypass) { return !bypass; }

void StartWriteback(int) {}

}  // namespace kelvador
