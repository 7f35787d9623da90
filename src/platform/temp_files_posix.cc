// Temporary files on POSIX systems, created, renamed and removed through a
// descriptor of their folder (openat, renameat, unlinkat), and locked with
// the open file description lock of platform/file_lock.h.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/temp_files.h"

namespace kelvador {
namespace {

constexpr int kAttempts = 100;

std::string RandomCharacters() {
  std::array<unsigned char, 6> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t read = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (read > 0) got += static_cast<std::size_t>(read);
  }
  return RandomNameCharacters(bytes);
}

int OpenFolder(const std::string& folder) {
  return open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Whether `name` in the folder `dir` is still the file open as `fd`.
bool StillNamed(int dir, const char* name, int fd) {
  struct stat named {};
  struct stat open_file {};
  return fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open_file) == 0 &&
         named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino;
}

// Creates and locks a new file named `stem` and random characters in the
// folder `dir`; *name is its name there. Another run's clean-up may meet the
// file before its lock is taken: it is then made again under a new name.
int CreateLocked(int dir, const std::string& stem, std::string* name) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string candidate = stem + RandomCharacters();
    const int fd = openat(dir, candidate.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Without locks on this file system (-1) no run can judge the file, so
    // none removes it.
    if (LockForWriting(fd, /*wait=*/false) != 1 && StillNamed(dir, candidate.c_str(), fd)) {
      *name = std::move(candidate);
      return fd;
    }
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int CreateTempFile(const std::string& folder, std::string_view base, std::string_view kind,
                   std::string* path) {
  const int dir = OpenFolder(folder);
  if (dir < 0) return -1;
  std::string name;
  const int fd =
      CreateLocked(dir, TempFileStem("", base, kind, static_cast<std::uint32_t>(getpid())), &name);
  const int saved_errno = errno;
  close(dir);
  errno = saved_errno;
  if (fd >= 0) *path = FolderPrefix(folder) + name;
  return fd;
}

int CreateAnonymousTempFile(const std::string& folder, std::string_view base) {
  std::string path;
  const int fd = CreateTempFile(folder, base, kSortedRunKind, &path);
  if (fd >= 0) RemoveThroughFolder(path);
  return fd;
}

void RemoveAbandonedTempFiles(const std::string& folder) {
  DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return;
  const int dir = dirfd(listing);
  while (const dirent* entry = readdir(listing)) {
    if (!IsTempFileName(entry->d_name)) continue;
    // Opened to take its lock, which needs write access: what this user may
    // not open is left to its owner. O_NONBLOCK: a FIFO of that name never
    // holds the run up.
    const int fd =
        openat(dir, entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    // Held by a live run (1), or no locks here (-1): left alone.
    if (IsRegularFile(fd) && LockForWriting(fd, /*wait=*/false) == 0 &&
        StillNamed(dir, entry->d_name, fd)) {
      unlinkat(dir, entry->d_name, 0);
    }
    close(fd);
  }
  closedir(listing);
}

int RenameThroughFolder(const std::string& from, const std::string& to) {
  std::string from_folder;
  std::string from_name;
  std::string to_folder;
  std::string to_name;
  SplitTargetName(from, &from_folder, &from_name);
  SplitTargetName(to, &to_folder, &to_name);
  const int from_dir = OpenFolder(from_folder);
  if (from_dir < 0) return -1;
  const int to_dir = to_folder == from_folder ? from_dir : OpenFolder(to_folder);
  const int result =
      to_dir >= 0 ? renameat(from_dir, from_name.c_str(), to_dir, to_name.c_str()) : -1;
  const int saved_errno = errno;
  if (to_dir >= 0 && to_dir != from_dir) close(to_dir);
  close(from_dir);
  errno = saved_errno;
  return result == 0 ? 0 : -1;
}

int RemoveThroughFolder(const std::string& path) {
  std::string folder;
  std::string name;
  SplitTargetName(path, &folder, &name);
  const int dir = OpenFolder(folder);
  if (dir < 0) return -1;
  const int result = unlinkat(dir, name.c_str(), 0);
  const int saved_errno = errno;
  close(dir);
  errno = saved_errno;
  return result == 0 ? 0 : -1;
}

std::string SystemTempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

void CloseTempFile(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace kelvador
