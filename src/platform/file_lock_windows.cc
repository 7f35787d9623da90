// File locks on Windows: LockFileEx on one byte far past any data, so that
// readers (which Windows would block on a locked range) are never kept out.
// The files are opened shared for reading, writing and deleting, so that a
// replace can still move its new file over a file another run holds open.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/file_lock.h"

namespace kelvador {
namespace {

constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

void SetErrnoFrom(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    default:
      errno = EACCES;
  }
}

int OpenShared(const std::string& path, DWORD disposition, int crt_flags) {
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFrom(GetLastError());
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), crt_flags);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

bool IdentityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
  return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, info);
}

}  // namespace

int OpenToLock(const std::string& path, LockOpen how) {
  // Appended records are text: a line feed reaches the file as CR LF.
  if (how == LockOpen::kAppend)
    return OpenShared(path, OPEN_ALWAYS, _O_WRONLY | _O_APPEND | _O_TEXT);
  return OpenShared(path, OPEN_EXISTING, _O_WRONLY | _O_BINARY);
}

int CreateNewToLock(const std::string& path) {
  return OpenShared(path, CREATE_NEW, _O_WRONLY | _O_BINARY);
}

void CloseLockedTarget(int fd) {
  if (fd >= 0) _close(fd);
}

bool IsRegularFile(int fd) { return GetFileType(HandleOf(fd)) == FILE_TYPE_DISK; }

int LockForWriting(int fd, bool wait) {
  OVERLAPPED where{};
  where.Offset = kLockOffsetLow;
  where.OffsetHigh = kLockOffsetHigh;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(HandleOf(fd), flags, 0, 1, 0, &where)) return 0;
  const DWORD error = GetLastError();
  if (!wait && (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)) return 1;
  return -1;
}

bool StillNamedBy(int fd, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION open_file;
  BY_HANDLE_FILE_INFORMATION named;
  if (!IdentityOf(HandleOf(fd), &open_file)) return false;
  const HANDLE handle = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool found = IdentityOf(handle, &named);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  return found && open_file.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
         open_file.nFileIndexHigh == named.nFileIndexHigh &&
         open_file.nFileIndexLow == named.nFileIndexLow;
}

}  // namespace kelvador
