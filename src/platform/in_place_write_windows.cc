// Copies on Windows go through a buffer, in binary mode: the staged file
// already holds the carriage returns its text mode wrote.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <vector>

#include "platform/in_place_write.h"

namespace kelvador {
namespace {

// A 3 MiB file is copied in three full reads, and then a read of zero ends the loop.
constexpr unsigned kCopyChunk = 1 << 20;

}  // namespace

int OpenToWriteInPlace(const std::string& path) {
  return _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

int OpenToCopyFrom(const std::string& path) {
  return _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

// _O_EXCL makes the open fail when the name already exists, so an existing file never becomes the
// saved copy.
int CreateSavedCopy(const std::string& path) {
  return _open(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
}

int CopyWholeContent(int from_fd, int to_fd) {
  _setmode(from_fd, _O_BINARY);
  _setmode(to_fd, _O_BINARY);
  // Cutting the target to zero first means that shorter content leaves no old tail behind it.
  if (_chsize_s(to_fd, 0) != 0 || _lseeki64(from_fd, 0, SEEK_SET) != 0 ||
      _lseeki64(to_fd, 0, SEEK_SET) != 0) {
    return -1;
  }
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    const int got = _read(from_fd, buffer.data(), kCopyChunk);
    if (got < 0) return -1;
    if (got == 0) break;
    // _write may take only part of the chunk, so the loop writes until all `got` bytes are done.
    for (int done = 0; done < got;) {
      const int put = _write(to_fd, buffer.data() + done, static_cast<unsigned>(got - done));
      if (put <= 0) {
        // A write that makes no progress is reported as a full disk, which also stops the loop.
        if (put == 0) errno = ENOSPC;
        return -1;
      }
      done += put;
    }
  }
  // The content is committed to disk before 0 is returned.
  return _commit(to_fd) == 0 ? 0 : -1;
}

int SyncToDisk(int fd) { return _commit(fd) == 0 ? 0 : -1; }

void CloseInPlaceFile(int fd) {
  // A negative descriptor is ignored, so closing after a failed open does nothing.
  if (fd >= 0) _close(fd);
}

void RemoveInPlaceFile(const std::string& path) { DeleteFileA(path.c_str()); }

unsigned long InPlaceProcessId() { return GetCurrentProcessId(); }

}  // namespace kelvador
