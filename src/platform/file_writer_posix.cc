// Writing files on POSIX systems; O_DIRECT and sync_file_range exist on Linux
// only, elsewhere every write goes through the file cache.
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/file_writer.h"

namespace kelvador {

std::int64_t WriteToFile(int fd, const void* data, std::size_t size) {
  for (;;) {
    const ssize_t done = write(fd, data, size);
    if (done >= 0) return done;
    if (errno == EINTR) continue;
#if defined(__linux__) && defined(O_DIRECT)
    if (errno == EINVAL) {
      const int flags = fcntl(fd, F_GETFL);
      if (flags >= 0 && (flags & O_DIRECT) != 0) return kWriteNeedsCache;
    }
#endif
    return -1;
  }
}

bool BypassFileCache([[maybe_unused]] int fd, bool bypass) {
#if defined(__linux__) && defined(O_DIRECT)
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  if (bypass == ((flags & O_DIRECT) != 0)) return true;
  // File systems without such writing refuse the flag itself.
  return fcntl(fd, F_SETFL, bypass ? (flags | O_DIRECT) : (flags & ~O_DIRECT)) == 0;
#else
  return !bypass;
#endif
}

void StartWriteback([[maybe_unused]] int fd) {
#if defined(__linux__)
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

}  // namespace kelvador
