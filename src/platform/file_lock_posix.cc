#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_lock.h"

namespace kelvador {

int OpenToLock(const std::string& path, LockOpen how) {
  const int flags = how == LockOpen::kAppend ? O_WRONLY | O_CREAT | O_APPEND : O_WRONLY;
  // The caller resolved any link (platform/target_path.h): one planted since
  // then is refused (ELOOP) rather than followed.
  return open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
}

int CreateNewToLock(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
}

void CloseLockedTarget(int fd) {
  if (fd >= 0) close(fd);
}

bool IsRegularFile(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

int LockForWriting(int fd, bool wait) {
  // A lock of the open file description, not of the process: two descriptors
  // of one process exclude each other too, and closing an unrelated
  // descriptor of the same file does not let it go.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return 0;
    if (errno == EINTR) continue;
    if (!wait && (errno == EAGAIN || errno == EACCES)) return 1;
    return -1;
  }
}

bool StillNamedBy(int fd, const std::string& path) {
  struct stat open_file {};
  struct stat named {};
  return fstat(fd, &open_file) == 0 && stat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace kelvador
