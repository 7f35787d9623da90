// The download file on Windows, written in text mode, so that every line feed
// of a record reaches the file as carriage return and line feed, as on the
// platform the installations' readers expect. A device name (NUL, CON) is
// written directly.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/append_journal.h"
#include "platform/file_lock.h"
#include "platform/keep_properties.h"
#include "platform/output_file.h"

namespace kelvador {
namespace {

constexpr int kWriteFlags = _O_WRONLY | _O_CREAT | _O_TEXT | _O_NOINHERIT;

// Whether `path` names something that exists but is no file on a disk (a
// device such as NUL or CON, or a pipe).
bool IsDevice(const std::string& path) {
  const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool device = GetFileType(handle) != FILE_TYPE_DISK;
  CloseHandle(handle);
  return device;
}

}  // namespace

int OutputFile::OpenToReplace() {
  if (IsDevice(target_)) {
    fd_ = _open(target_.c_str(), kWriteFlags | _O_TRUNC, _S_IREAD | _S_IWRITE);
    if (fd_ < 0) return -1;
    mode_ = Mode::kDirect;
    return 0;
  }
  const DWORD attributes = GetFileAttributesA(target_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // A folder or a read-only file is refused, as opening it would be.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return -1;
  } else {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return -1;  // also a folder that does not exist
  }
  if (LockTarget() != 0 || OpenTemporary() != 0) return -1;
  if (_setmode(fd_, _O_TEXT) == -1) {
    Abandon();
    return -1;
  }
  return 0;
}

int OutputFile::CloseFile(int fd) { return _close(fd) == 0 ? 0 : -1; }

// The lock's byte range belongs to the one handle that took it.
int OutputFile::KeepLock(int) { return -1; }

// Windows refuses to move a file over one that is open without
// FILE_SHARE_DELETE, and older versions over any open file: where the move
// fails while this run holds the target open for its lock, the lock is let go
// just before the move is tried again.
int OutputFile::ReplaceTarget(const std::string& temp_path, const std::string& target,
                              int* lock_fd) {
  if (RenameOver(temp_path, target) == 0) return 0;
  if (*lock_fd < 0) return -1;
  CloseLockedTarget(*lock_fd);
  *lock_fd = -1;
  return RenameOver(temp_path, target);
}

void OutputFile::RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

void OutputFile::CutBack(const std::string& path, std::int64_t length) {
  const int fd = _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return;
  journal_platform::CutDurably(fd, length);
  _close(fd);
}

}  // namespace kelvador
