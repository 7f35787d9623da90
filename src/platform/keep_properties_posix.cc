// Owner, group, permission bits, access control lists (stored as the extended
// attributes system.posix_acl_*) and all other extended attributes go from the
// old file to the new one; the kernel decides what this run may give.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/append_journal.h"
#include "platform/keep_properties.h"
#include "platform/paths.h"
#include "platform/temp_files.h"

namespace kelvador {
namespace {

// The names of the extended attributes of `fd` in `*names`; false when they
// cannot be listed. A file system without attributes has none.
bool ListAttributes(int fd, std::vector<std::string>* names) {
  names->clear();
  for (;;) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // grew in meanwhile
    if (got < 0) return false;
    list.resize(static_cast<std::size_t>(got));
    for (std::size_t start = 0; start < list.size();) {
      const std::size_t end = list.find('\0', start);
      names->push_back(list.substr(start, end - start));
      start = end == std::string::npos ? list.size() : end + 1;
    }
    return true;
  }
}

// The value of attribute `name` of `fd`; false when it cannot be read.
bool ReadAttribute(int fd, const std::string& name, std::string* value) {
  for (;;) {
    const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value->assign(static_cast<std::size_t>(size), '\0');
    const ssize_t got = fgetxattr(fd, name.c_str(), value->data(), value->size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return false;
    value->resize(static_cast<std::size_t>(got));
    return true;
  }
}

// Makes the extended attributes of `to` those of `from`, lists included.
bool CopyAttributes(int from, int to) {
  std::vector<std::string> wanted;
  std::vector<std::string> present;
  if (!ListAttributes(from, &wanted) || !ListAttributes(to, &present)) return false;
  for (const std::string& name : present) {
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
        fremovexattr(to, name.c_str()) != 0) {
      return false;
    }
  }
  std::string value;
  std::string current;
  for (const std::string& name : wanted) {
    if (!ReadAttribute(from, name, &value)) return false;
    if (ReadAttribute(to, name, &current) && current == value) continue;
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// Whether the file open as `fd` is mounted on its own (a bind mount of a
// single file), where a rename over it fails.
bool IsOwnMount(int fd, const std::string& folder) {
#if defined(STATX_MNT_ID)
  struct statx own {};
  struct statx parent {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &own) == 0) {
#if defined(STATX_ATTR_MOUNT_ROOT)
    if ((own.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
      return (own.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
#endif
    if ((own.stx_mask & STATX_MNT_ID) != 0 &&
        statx(AT_FDCWD, folder.c_str(), 0, STATX_MNT_ID, &parent) == 0 &&
        (parent.stx_mask & STATX_MNT_ID) != 0) {
      return own.stx_mnt_id != parent.stx_mnt_id;
    }
  }
#endif
  struct stat file {};
  struct stat place {};
  return fstat(fd, &file) != 0 || stat(folder.c_str(), &place) != 0 || file.st_dev != place.st_dev;
}

}  // namespace

bool TakeOverProperties(int target_fd, const std::string& folder, int new_fd) {
  struct stat old_file {};
  struct stat new_file {};
  if (fstat(target_fd, &old_file) != 0 || fstat(new_fd, &new_file) != 0) return false;
  if (!S_ISREG(old_file.st_mode) || old_file.st_nlink != 1) return false;
  if (IsOwnMount(target_fd, folder)) return false;
  // Owner and group together: a run that can give only one of them writes in
  // place, so that neither changes.
  if ((old_file.st_uid != new_file.st_uid || old_file.st_gid != new_file.st_gid) &&
      fchown(new_fd, old_file.st_uid, old_file.st_gid) != 0) {
    return false;
  }
  // The lists first, then the bits: changing the owner cleared set-id bits,
  // and the bits set last agree with the lists copied, as they did on the old file.
  return CopyAttributes(target_fd, new_fd) && fchmod(new_fd, old_file.st_mode & 07777) == 0;
}

// Renamed through the folder: a temporary name may pass the system's limit for
// a whole path where the target's own name fits.
int RenameOver(const std::string& from, const std::string& target) {
  if (RenameThroughFolder(from, target) != 0) return -1;
  std::string folder;
  std::string base;
  SplitTargetName(target, &folder, &base);
  journal_platform::SyncFolder(folder);
  return 0;
}

}  // namespace kelvador
