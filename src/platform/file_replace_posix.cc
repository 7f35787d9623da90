#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_replace.h"

namespace kelvador {
namespace {

std::string Describe(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

int ReplaceFileAtomically(const std::string& path, std::string_view content, std::string* error) {
  const std::string target = FollowLinks(path);
  struct stat old_status;
  const bool existed = ::stat(target.c_str(), &old_status) == 0;
  if (!existed && errno != ENOENT) {
    *error = Describe("cannot examine", target);
    return -1;
  }
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  std::string temporary =
      (folder.empty() ? std::string(".") : folder.string()) + "/.kelvador-settings-XXXXXX";
  const int fd = ::mkstemp(temporary.data());  // created with mode 0600
  if (fd < 0) {
    *error = Describe("cannot create a temporary file for", target);
    return -1;
  }
  bool ok = true;
  if (existed) {
    mode_t mode = old_status.st_mode & 0777;
    // Keep the owner and group; where that is not allowed the file becomes
    // ours, and only its owner may then read it.
    if ((old_status.st_uid != ::geteuid() || old_status.st_gid != ::getegid()) &&
        ::fchown(fd, old_status.st_uid, old_status.st_gid) != 0) {
      mode &= 0700;
    }
    ok = ::fchmod(fd, mode) == 0;
  }
  for (std::size_t done = 0; ok && done < content.size();) {
    const ssize_t put = ::write(fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) done += static_cast<std::size_t>(put);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    *error = Describe("cannot write", target);
    ::unlink(temporary.c_str());
    return -1;
  }
  // Makes the rename itself durable; a failure here loses nothing already seen.
  const int folder_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return 0;
}

}  // namespace kelvador
