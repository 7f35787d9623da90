// OutputFile on Windows. The download file is written in text mode, so every
// line feed of a record reaches the file as carriage return and line feed, as
// on the platform the installations' readers expect. Replacing writes a
// temporary file beside the target and moves it over the target once
// complete; a device name (NUL, CON) is written directly; appending records
// the old length in a journal and cuts the file back on failure. A file on
// disk is locked while it is written (platform/file_lock.h).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>

#include "platform/file_lock.h"
#include "records/output_file.h"
#include "records/temp_files.h"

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

void CutBack(const std::string& path, std::int64_t length) {
  const int fd = _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return;
  journal_platform::CutDurably(fd, length);
  _close(fd);
}

// Windows refuses to move a file over one that is open without
// FILE_SHARE_DELETE, and older versions over any open file: where the move
// fails while this run holds the target open for its lock, the lock is let go
// just before the move is tried again.
bool MoveOverTarget(const std::string& temp_path, const std::string& target, int* lock_fd) {
  constexpr DWORD kMove = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExA(temp_path.c_str(), target.c_str(), kMove)) return true;
  if (*lock_fd < 0) return false;
  CloseLockedTarget(*lock_fd);
  *lock_fd = -1;
  return MoveFileExA(temp_path.c_str(), target.c_str(), kMove) != 0;
}

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

int OutputFile::Open(const std::string& target, bool replace) {
  Abandon();
  target_ = target;
  // Whatever this program printed so far must come before records written to
  // the same console or pipe.
  std::fflush(stdout);
  if (!replace) {
    fd_ = OpenForAppend(target, &journal_, &old_length_, &told_waiting_);
    if (fd_ < 0) return -1;
    mode_ = Mode::kAppend;
    return 0;
  }

  if (IsDevice(target)) {
    fd_ = _open(target.c_str(), kWriteFlags | _O_TRUNC, _S_IREAD | _S_IWRITE);
    if (fd_ < 0) return -1;
    mode_ = Mode::kDirect;
    return 0;
  }
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // A folder or a read-only file is refused, as opening it would be.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return -1;
  } else {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return -1;  // also a folder that does not exist
  }

  // The lock is held on the target itself, which a missing target is created
  // (empty) for; it is let go once the new file has taken its place.
  const LockedTarget locked = OpenLockedTarget(target_, LockOpen::kReplace, target, &told_waiting_);
  if (locked.fd < 0) return -1;
  lock_fd_ = locked.fd;
  created_target_ = locked.created;
  mode_ = Mode::kTemporary;
  if (locked.locked && AppendJournal::Recover(lock_fd_, target_) != 0) {
    Abandon();
    return -1;
  }

  std::string folder;
  std::string base;
  SplitTargetName(target_, &folder, &base);
  RemoveAbandonedTempFiles(folder);
  fd_ = CreateTempFile(folder, base, "", &temp_path_);
  if (fd_ < 0 || _setmode(fd_, _O_TEXT) == -1) {
    Abandon();
    return -1;
  }
  temp_slot_ = RememberTempFile(temp_path_);
  return 0;
}

int OutputFile::Commit() {
  switch (mode_) {
    case Mode::kNone:
      return -1;
    case Mode::kDirect: {
      const int result = _close(fd_);
      fd_ = -1;
      mode_ = Mode::kNone;
      return result == 0 ? 0 : -1;
    }
    case Mode::kAppend: {
      if (journal_.Finish() != 0) {
        Abandon();
        return -1;
      }
      const int closed = _close(fd_);
      fd_ = -1;
      mode_ = Mode::kNone;
      if (closed != 0) {
        if (old_length_ >= 0) CutBack(target_, old_length_);
        return -1;
      }
      return 0;
    }
    case Mode::kTemporary: {
      if (_commit(fd_) != 0) {
        Abandon();
        return -1;
      }
      const int closed = _close(fd_);
      fd_ = -1;
      if (closed != 0 || !MoveOverTarget(temp_path_, target_, &lock_fd_)) {
        Abandon();
        return -1;
      }
      ForgetTempFile(temp_slot_);
      temp_slot_ = -1;
      temp_path_.clear();
      CloseLockedTarget(lock_fd_);
      lock_fd_ = -1;
      mode_ = Mode::kNone;
      return 0;
    }
  }
  return -1;
}

void OutputFile::Abandon() {
  switch (mode_) {
    case Mode::kNone:
      return;
    case Mode::kDirect:
      break;
    case Mode::kAppend:
      // Only to the length seen under the lock: records another run appended
      // before are never cut away.
      if (journal_.active()) {
        journal_.CutBack();
      } else if (old_length_ >= 0 && fd_ >= 0) {
        journal_platform::CutDurably(fd_, old_length_);
      }
      break;
    case Mode::kTemporary:
      if (fd_ >= 0) _close(fd_);
      fd_ = -1;
      if (!temp_path_.empty()) DeleteFileA(temp_path_.c_str());
      temp_path_.clear();
      ForgetTempFile(temp_slot_);
      temp_slot_ = -1;
      // A target created only to be locked goes again, as it was missing.
      if (created_target_ && lock_fd_ >= 0 && StillNamedBy(lock_fd_, target_)) {
        DeleteFileA(target_.c_str());
      }
      CloseLockedTarget(lock_fd_);
      lock_fd_ = -1;
      created_target_ = false;
      break;
  }
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  old_length_ = -1;
  mode_ = Mode::kNone;
}

}  // namespace kelvador
