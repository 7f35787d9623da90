/*
 * Windows counterpart of the whole-file reading: the file is opened, checked to be a disk file
 * that is no folder and at most kMaxWholeFileBytes long, then read in 64 KiB chunks through the
 * shared append and end steps, with Windows error codes turned into errno values.
 */
#include <windows.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace kelvador {
namespace {

// Maps the few errors that callers tell apart to errno values; every other code becomes EIO.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    default:
      return EIO;
  }
}

// Opens `path` for reading and keeps it open only when it is a file on a disk
// (no pipe, no console or other device) small enough to read whole. Returns
// the handle, or INVALID_HANDLE_VALUE with errno set.
HANDLE OpenRegularFile(const std::string& path) {
  // Other processes may still read, write or delete the file while it is open, so its size can
  // change after the check below; AppendReadChunk catches growth past the limit.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return INVALID_HANDLE_VALUE;
  }
  int error = 0;
  LARGE_INTEGER size;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = EINVAL;
  } else if (!GetFileSizeEx(file, &size)) {
    error = ErrnoOf(GetLastError());
  } else if (size.QuadPart > kMaxWholeFileBytes) {
    error = EFBIG;
  }
  if (error == 0) return file;
  CloseHandle(file);
  errno = error;
  return INVALID_HANDLE_VALUE;
}

}  // namespace

int ReadRegularFile(const std::string& path, std::string* content) {
  content->clear();
  const HANDLE file = OpenRegularFile(path);
  if (file == INVALID_HANDLE_VALUE) return -1;
  char chunk[65536];
  int error = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
      error = ErrnoOf(GetLastError());
      break;
    }
    // A successful read of 0 bytes marks the end of the file.
    if (got == 0) break;
    error = AppendReadChunk(content, chunk, got);
    if (error != 0) break;
  }
  CloseHandle(file);
  return EndWholeFileRead(content, chunk, sizeof chunk, error);
}

bool IsReadableRegularFile(const std::string& path) {
  const HANDLE file = OpenRegularFile(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace kelvador
