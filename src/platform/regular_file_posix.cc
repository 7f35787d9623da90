#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace kelvador {
namespace {

// Opens `path` for reading without blocking and keeps it open only when it is
// a regular file small enough to read whole. Returns the descriptor, or -1
// with errno set.
int OpenRegularFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status;
  int error = 0;
  if (fstat(fd, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    error = EINVAL;
  } else if (status.st_size > kMaxWholeFileBytes) {
    error = EFBIG;
  }
  if (error == 0) return fd;
  close(fd);
  errno = error;
  return -1;
}

}  // namespace

int ReadRegularFile(const std::string& path, std::string* content) {
  content->clear();
  const int fd = OpenRegularFile(path);
  if (fd < 0) return -1;
  char chunk[65536];
  int error = 0;
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    error = AppendReadChunk(content, chunk, static_cast<std::size_t>(got));
    if (error != 0) break;
  }
  close(fd);
  return EndWholeFileRead(content, chunk, sizeof chunk, error);
}

bool IsReadableRegularFile(const std::string& path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace kelvador
