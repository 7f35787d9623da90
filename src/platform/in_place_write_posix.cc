// Copies go through copy_file_range where the kernel offers it (the file
// system may then share or copy blocks itself), else through a buffer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/in_place_write.h"

namespace kelvador {
namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

// Copies from `from` at *in to `to` at *out through memory, to the end of `from`.
int CopyThroughBuffer(int from, int to, off_t* in, off_t* out) {
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    const ssize_t got = pread(from, buffer.data(), buffer.size(), *in);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) return 0;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = pwrite(to, buffer.data() + done, static_cast<std::size_t>(got - done), *out);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        if (put == 0) errno = ENOSPC;
        return -1;
      }
      done += put;
      *out += put;
    }
    *in += got;
  }
}

// Has `fd` read and written through the file cache: writes past it need
// aligned sizes, which a copy does not keep.
void UseFileCache(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_DIRECT) != 0) fcntl(fd, F_SETFL, flags & ~O_DIRECT);
}

}  // namespace

// Without blocking: a FIFO without a reader or writer must not hold the
// caller up.
int OpenToWriteInPlace(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

int OpenToCopyFrom(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

int CreateSavedCopy(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
}

int CopyWholeContent(int from_fd, int to_fd) {
  UseFileCache(from_fd);
  UseFileCache(to_fd);
  if (ftruncate(to_fd, 0) != 0) return -1;
  off_t in = 0;
  off_t out = 0;
  for (;;) {
    const ssize_t copied = copy_file_range(from_fd, &in, to_fd, &out, kCopyChunk * 64, 0);
    if (copied == 0) break;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    // Kernels and file systems that cannot copy between these files.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF) {
      if (CopyThroughBuffer(from_fd, to_fd, &in, &out) != 0) return -1;
      break;
    }
    return -1;
  }
  return fsync(to_fd) == 0 ? 0 : -1;
}

int SyncToDisk(int fd) { return fsync(fd) == 0 ? 0 : -1; }

void CloseInPlaceFile(int fd) {
  if (fd >= 0) close(fd);
}

void RemoveInPlaceFile(const std::string& path) { unlink(path.c_str()); }

unsigned long InPlaceProcessId() { return static_cast<unsigned long>(getpid()); }

}  // namespace kelvador
