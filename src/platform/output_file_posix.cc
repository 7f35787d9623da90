// The download file on POSIX systems. Writing through a symbolic link replaces
// the file it points to; a replaced file keeps its permission bits, owner,
// group, access control lists and extended attributes, or is written in place.
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/keep_properties.h"
#include "platform/output_file.h"
#include "platform/temp_files.h"

namespace kelvador {
namespace {

constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_CLOEXEC;

}  // namespace

int OutputFile::OpenToReplace() {
  // An empty name names no file: opening it fails, as it would have directly,
  // instead of a temporary file being written that cannot be renamed to "".
  if (target_.empty()) return -1;

  // The name arrives with its links followed (platform/target_path.h): a link
  // found here now was put in its place since, and is not followed.
  struct stat info {};
  if (lstat(target_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  const bool exists = stat(target_.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return -1;
  if (exists && !S_ISREG(info.st_mode)) {
    fd_ = open(target_.c_str(), kWriteFlags | O_TRUNC, 0666);
    if (fd_ < 0) return -1;
    mode_ = Mode::kDirect;
    return 0;
  }
  // A target this user may not write is refused, as opening it would be.
  if (exists && access(target_.c_str(), W_OK) != 0) return -1;

  // A missing target is created for its lock with the usual permission bits,
  // which the new file then takes over.
  if (LockTarget() != 0) return -1;
  if (fstat(lock_fd_, &info) != 0) {
    Abandon();
    return -1;
  }
  if (OpenTemporary() != 0) return -1;
  if (created_target_ && fchmod(fd_, info.st_mode & 07777) != 0) {
    // The new file keeps the temporary file's bits, readable by this user only.
  }
  return 0;
}

int OutputFile::CloseFile(int fd) { return close(fd) == 0 ? 0 : -1; }

int OutputFile::KeepLock(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// The lock goes with the open file, not its name: it is held across the rename.
// Renamed through the folder: the temporary name may pass the system's limit
// for a whole path where the target's own name fits.
int OutputFile::ReplaceTarget(const std::string& temp_path, const std::string& target, int*) {
  return RenameOver(temp_path, target);
}

void OutputFile::RemoveFile(const std::string& path) { RemoveThroughFolder(path); }

void OutputFile::CutBack(const std::string& path, std::int64_t length) {
  if (truncate(path.c_str(), static_cast<off_t>(length)) != 0) {
    // Nothing more can be done; the failure is reported by the caller.
  }
}

}  // namespace kelvador
