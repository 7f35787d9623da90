// Temporary files on Windows. A run file is opened with _O_TEMPORARY, so the
// system deletes it when it is closed or the process ends (an open file cannot
// lose its name on Windows). A file is opened without sharing its deletion,
// so Windows refuses to delete it while its run holds it open; that, rather
// than the lock, is what keeps a live file from another run's clean-up here.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <random>

#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/temp_files.h"

namespace kelvador {
namespace {

constexpr int kAttempts = 100;

std::string RandomSuffix() {
  std::random_device device;
  std::array<unsigned char, 6> bytes{};
  for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(device());
  return RandomNameCharacters(bytes);
}

int CreateWithFlags(const std::string& folder, std::string_view base, std::string_view kind,
                    int extra_flags, std::string* path) {
  const std::string stem = TempFileStem(folder, base, kind, GetCurrentProcessId());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = stem + RandomSuffix();
    const int fd = _open(name.c_str(),
                         _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT | extra_flags,
                         _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      LockForWriting(fd, /*wait=*/false);  // for a clean-up that tells by the lock
      *path = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

int CreateTempFile(const std::string& folder, std::string_view base, std::string_view kind,
                   std::string* path) {
  return CreateWithFlags(folder, base, kind, 0, path);
}

int CreateAnonymousTempFile(const std::string& folder, std::string_view base) {
  std::string path;
  return CreateWithFlags(folder, base, kSortedRunKind, _O_TEMPORARY | _O_SHORT_LIVED, &path);
}

void RemoveAbandonedTempFiles(const std::string& folder) {
  const std::string prefix = FolderPrefix(folder);
  const std::string pattern = prefix + ".*.kelvador-*";
  WIN32_FIND_DATAA entry;
  const HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    if (!IsTempFileName(entry.cFileName)) continue;
    DeleteFileA((prefix + entry.cFileName).c_str());  // fails while a run holds it open
  } while (FindNextFileA(search, &entry));
  FindClose(search);
}

int RenameThroughFolder(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  errno = EACCES;
  return -1;
}

int RemoveThroughFolder(const std::string& path) {
  if (DeleteFileA(path.c_str())) return 0;
  errno = EACCES;
  return -1;
}

std::string SystemTempFolder() {
  char folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > sizeof folder) return ".";
  return std::string(folder, length);
}

void CloseTempFile(int fd) {
  if (fd >= 0) _close(fd);
}

}  // namespace kelvador
