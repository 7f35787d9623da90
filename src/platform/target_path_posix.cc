// The download file's name on POSIX systems, walked one component at a time
// so that every symbolic link on the way is judged where it lies.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "platform/target_path.h"

namespace kelvador {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows, then ELOOP

// The descriptor number `name` spells, or -1.
int DescriptorNumber(std::string_view name) {
  if (name.empty() || name.size() > 9) return -1;
  int number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Whether `folder` (free of links) lists this process's open descriptors.
bool IsOwnDescriptorFolder(std::string_view folder) {
  const std::string own = "/proc/" + std::to_string(getpid());
  if (folder == own + "/fd") return true;
  // A thread's own list: /proc/<pid>/task/<tid>/fd.
  const std::string task = own + "/task/";
  if (folder.substr(0, task.size()) != task) return false;
  folder.remove_prefix(task.size());
  const std::size_t slash = folder.find('/');
  return slash != std::string_view::npos && folder.substr(slash) == "/fd" &&
         DescriptorNumber(folder.substr(0, slash)) >= 0;
}

// The descriptor behind the names that need no /proc (some containers have
// no /dev/fd link).
int StandardStream(const std::string& target) {
  if (target == "/dev/stdin") return 0;
  if (target == "/dev/stdout") return 1;
  if (target == "/dev/stderr") return 2;
  constexpr std::string_view kFdFolder = "/dev/fd/";
  if (target.compare(0, kFdFolder.size(), kFdFolder) == 0) {
    return DescriptorNumber(std::string_view(target).substr(kFdFolder.size()));
  }
  return -1;
}

TargetPath Refused(int error) {
  errno = error;
  return TargetPath{};
}

TargetPath Descriptor(int descriptor) {
  if (fcntl(descriptor, F_GETFD) == -1) return Refused(EBADF);
  TargetPath resolved;
  resolved.kind = TargetPath::Kind::kDescriptor;
  resolved.descriptor = descriptor;
  return resolved;
}

TargetPath Named(TargetPath::Kind kind, std::string path) {
  TargetPath resolved;
  resolved.kind = kind;
  resolved.path = std::move(path);
  return resolved;
}

// Whether the kernel's protection rules keep this user from what belongs to
// `owner` in `folder`: in a sticky folder everybody may write, only what
// belongs to this user or to the folder's owner may be followed or written.
bool ProtectedFromUs(const std::string& folder, uid_t owner) {
  struct stat info {};
  if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return true;
  const bool sticky_for_all = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return sticky_for_all && owner != geteuid() && owner != info.st_uid;
}

// Puts the components of `path` on `todo`, the first on top.
void PushComponents(std::string_view path, std::vector<std::string>* todo) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  // A name ending in a slash names a folder: "." after the last component
  // makes a file there fail as opening it would.
  if (!parts.empty() && path.back() == '/') parts.emplace_back(".");
  todo->insert(todo->end(), parts.rbegin(), parts.rend());
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// `folder` one level up; `folder` holds no links, so this is where ".." leads.
void GoUp(std::string* folder) {
  if (*folder == "/") return;
  if (folder->empty() || *folder == ".." ||
      (folder->size() >= 3 && folder->compare(folder->size() - 3, 3, "/..") == 0)) {
    *folder = Join(*folder, "..");
    return;
  }
  const std::size_t slash = folder->rfind('/');
  if (slash == std::string::npos) {
    folder->clear();
  } else {
    folder->resize(slash == 0 ? 1 : slash);
  }
}

bool ReadLink(const std::string& path, std::string* target) {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
  if (length < 0) return false;
  if (static_cast<std::size_t>(length) >= buffer.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  target->assign(buffer.data(), static_cast<std::size_t>(length));
  return true;
}

}  // namespace

TargetPath ResolveTarget(const std::string& target) {
  if (target.empty()) return Refused(ENOENT);
  if (const int stream = StandardStream(target); stream >= 0) return Descriptor(stream);
  std::string done = target[0] == '/' ? "/" : "";  // the folder reached, free of links
  std::vector<std::string> todo;
  PushComponents(target, &todo);
  int links = 0;
  while (!todo.empty()) {
    const std::string name = std::move(todo.back());
    todo.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      GoUp(&done);
      continue;
    }
    const bool last = todo.empty();
    if (IsOwnDescriptorFolder(done) && DescriptorNumber(name) >= 0) {
      return last ? Descriptor(DescriptorNumber(name)) : Refused(ENOTDIR);
    }
    const std::string path = Join(done, name);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT && last) return Named(TargetPath::Kind::kFile, path);
      return Refused(errno);
    }
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMaxLinks) return Refused(ELOOP);
      if (ProtectedFromUs(done, info.st_uid)) return Refused(EACCES);
      std::string link;
      if (!ReadLink(path, &link)) return Refused(errno);
      if (link.empty()) return Refused(ENOENT);
      if (link[0] == '/') done = "/";
      PushComponents(link, &todo);
      continue;
    }
    if (last) {
      if (!S_ISREG(info.st_mode)) return Named(TargetPath::Kind::kOther, path);
      if (ProtectedFromUs(done, info.st_uid)) return Refused(EACCES);
      return Named(TargetPath::Kind::kFile, path);
    }
    if (!S_ISDIR(info.st_mode)) return Refused(ENOTDIR);
    done = path;
  }
  // The name ends in a folder ("/", ".", "x/.."): opening it fails as before.
  return Named(TargetPath::Kind::kOther, done.empty() ? "." : done);
}

bool MayStillWrite(const std::string& path, int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return true;
  std::string folder;
  std::string name;
  SplitTargetName(path, &folder, &name);
  return !ProtectedFromUs(folder, info.st_uid);
}

int DuplicateInherited(int descriptor) { return fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }

}  // namespace kelvador
