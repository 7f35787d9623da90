/*
 * Opens a download file and takes its write lock through each platform's pieces, opening and
 * locking again until the locked descriptor is the file the path still names.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <cstdio>

namespace kelvador {
namespace {

int Open(const std::string& path, LockOpen how, bool* created) {
  for (;;) {
    const int fd = OpenToLock(path, how);
    // Only kReplace on a missing file goes on to create it; every other open, successful or not,
    // returns at once.
    if (fd >= 0 || how != LockOpen::kReplace || errno != ENOENT) return fd;
    const int new_fd = CreateNewToLock(path);
    if (new_fd >= 0) {
      *created = true;
      return new_fd;
    }
    // EEXIST means the file appeared between the two calls, so the loop opens it again.
    if (errno != EEXIST) return -1;  // else another run created it first
  }
}

}  // namespace

LockedTarget OpenLockedTarget(const std::string& path, LockOpen how, const std::string& shown_name,
                              bool* told_waiting) {
  for (;;) {
    LockedTarget target;
    target.fd = Open(path, how, &target.created);
    if (target.fd < 0 || !IsRegularFile(target.fd)) return target;
    int locked = LockForWriting(target.fd, /*wait=*/false);
    if (locked == 1) {
      if (!*told_waiting) {
        std::fprintf(stderr, "kelvador: waiting for another run writing %s\n", shown_name.c_str());
        std::fflush(stderr);
        *told_waiting = true;
      }
      locked = LockForWriting(target.fd, /*wait=*/true);
    }
    if (locked != 0) return target;  // no locks on this file system: written as before
    target.locked = true;
    if (StillNamedBy(target.fd, path)) return target;
    CloseLockedTarget(target.fd);
  }
}

}  // namespace kelvador
