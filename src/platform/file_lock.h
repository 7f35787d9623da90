#ifndef KELVADOR_PLATFORM_FILE_LOCK_H_
#define KELVADOR_PLATFORM_FILE_LOCK_H_

#include <string>

namespace kelvador {

// Runs that write the same download file take turns: each holds a write lock
// on the file from opening it until its last byte or its rename. The lock is
// advisory and covers no data (on Windows a byte range past any data), so
// readers are never blocked. It goes with the descriptor: closing it, or the
// end of the process, lets it go.

// How OpenLockedTarget opens the file.
enum class LockOpen {
  kReplace,  // an existing file unchanged, or a new empty one (created exclusively)
  kAppend,   // for appending, created when missing
  kExisting  // an existing file unchanged; none is created
};

// What OpenLockedTarget found.
struct LockedTarget {
  int fd = -1;           // the open file, or -1 (errno set) when it cannot be opened
  bool locked = false;   // false for files that are not regular, and where the
                         // file system has no locks
  bool created = false;  // kReplace only: the file did not exist and was created
};

// Opens `path` for writing as `how` says and takes its lock, waiting as long
// as another run holds it; the first wait of the run is told once on standard
// error as "kelvador: waiting for another run writing <shown_name>", with
// `*told_waiting` remembering it; the caller flushes what it printed to
// standard output before. When the path names another file once the
// lock is held (a replace renamed its new file in meanwhile), the file is
// opened and locked again. Files that are not regular are opened but not
// locked.
LockedTarget OpenLockedTarget(const std::string& path, LockOpen how, const std::string& shown_name,
                              bool* told_waiting);

// Closes a descriptor from OpenLockedTarget, which lets its lock go.
void CloseLockedTarget(int fd);

// The pieces each platform supplies.

// Opens `path` as `how` says (kReplace: without creating); -1 with errno set.
int OpenToLock(const std::string& path, LockOpen how);
// Creates `path` as a new empty file with the usual permissions; -1 with
// errno set (EEXIST when it exists).
int CreateNewToLock(const std::string& path);
// Whether the file open as `fd` is a regular file.
bool IsRegularFile(int fd);
// Takes the write lock on the file open as `fd`: 0 taken, 1 held by another
// run (only when `wait` is false), -1 when the file system offers no lock.
int LockForWriting(int fd, bool wait);
// Whether `path` still names the file open as `fd`.
bool StillNamedBy(int fd, const std::string& path);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_FILE_LOCK_H_
