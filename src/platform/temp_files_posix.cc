// Temporary files on POSIX systems: mkostemp makes the name, and a run file's
// name is removed as soon as it is open.
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/temp_files.h"

namespace kelvador {

int CreateTempFile(const std::string& folder, std::string_view base, std::string_view kind,
                   std::string* path) {
  std::string name =
      TempFileStem(folder, base, kind, static_cast<std::uint32_t>(getpid())) + "XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) *path = std::move(name);
  return fd;
}

int CreateAnonymousTempFile(const std::string& folder, std::string_view base) {
  std::string path;
  const int fd = CreateTempFile(folder, base, "run-", &path);
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

void RemoveAbandonedTempFiles(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const pid_t self = getpid();
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(dir)) {
    const pid_t owner = static_cast<pid_t>(TempFileOwner(entry->d_name));
    if (owner <= 0 || owner == self) continue;
    if (kill(owner, 0) == 0 || errno != ESRCH) continue;  // the process still exists
    struct stat info {};
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != user) continue;
    unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

std::string SystemTempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

void CloseTempFile(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace kelvador
