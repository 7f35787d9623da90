/*
 * Gathers the memory limits that bound this process on POSIX systems: the machine's usable memory,
 * the smallest cgroup limit on the path from each of the process's cgroups up to its hierarchy's
 * mount, and the RLIMIT_AS and RLIMIT_DATA soft limits less what /proc/self/status reports as
 * mapped. Every /proc and /sys file is read below `root`, and an unreadable one counts as no
 * limit.
 */
#include <sys/resource.h>

#include <fstream>
#include <sstream>

#include "platform/process_limits.h"
#include "platform/system_memory.h"

namespace kelvador {
namespace {

// The whole content of a file; the empty text when it cannot be read.
std::string FileContent(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// The smallest limit set in `folder` or any folder above it up to `mount`.
std::uint64_t SmallestLimitUpTo(const std::string& root, const CgroupMemoryFolder& cgroup) {
  std::uint64_t smallest = 0;
  std::string folder = cgroup.folder;
  for (;;) {
    // The folder "/" is joined as the empty text, so the path gets no doubled slash before the
    // file name.
    const std::string file = root + (folder == "/" ? "" : folder) + "/" + cgroup.file_name;
    const std::uint64_t limit = ParseCgroupMemoryLimit(FileContent(file));
    if (limit != 0 && (smallest == 0 || limit < smallest)) smallest = limit;
    // Stops at the mount point, or once the folder is no longer longer than it; e.g. from
    // /sys/fs/cgroup/user.slice/a with mount /sys/fs/cgroup, the files of a, then user.slice, then
    // the mount itself are read.
    if (folder == cgroup.mount || folder.size() <= cgroup.mount.size()) break;
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) break;
    folder = slash == 0 ? "/" : folder.substr(0, slash);
  }
  return smallest;
}

std::uint64_t CgroupMemoryLimit(const std::string& root) {
  std::uint64_t smallest = 0;
  for (const CgroupMemoryFolder& cgroup : CgroupMemoryFolders(
           FileContent(root + "/proc/self/cgroup"), FileContent(root + "/proc/self/mountinfo"))) {
    const std::uint64_t limit = SmallestLimitUpTo(root, cgroup);
    if (limit != 0 && (smallest == 0 || limit < smallest)) smallest = limit;
  }
  return smallest;
}

// The soft limit of `resource` in bytes; 0 when there is none.
std::uint64_t ResourceLimit(int resource) {
  rlimit limit{};
  // A failed call and RLIM_INFINITY both count as no limit, which callers read as 0.
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace

MemoryLimits ReadMemoryLimits() { return ReadMemoryLimits(""); }

MemoryLimits ReadMemoryLimits(const std::string& root) {
  MemoryLimits limits;
  limits.physical = UsableMemoryBytes();
  limits.cgroup = CgroupMemoryLimit(root);
  const std::string status = FileContent(root + "/proc/self/status");
  limits.address_space =
      RemainingUnderLimit(ResourceLimit(RLIMIT_AS), ParseStatusKibibytes(status, "VmSize"));
  limits.data =
      RemainingUnderLimit(ResourceLimit(RLIMIT_DATA), ParseStatusKibibytes(status, "VmData"));
  return limits;
}

}  // namespace kelvador
