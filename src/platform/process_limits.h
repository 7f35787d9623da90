#ifndef KELVADOR_PLATFORM_PROCESS_LIMITS_H_
#define KELVADOR_PLATFORM_PROCESS_LIMITS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvador {

// The limits the system sets on the memory of this process, in bytes; 0 where
// there is no such limit or it cannot be read.
struct MemoryLimits {
  std::uint64_t physical = 0;  // the machine's memory (UsableMemoryBytes)
  std::uint64_t cgroup = 0;    // smallest memory limit of the process's cgroups and their parents
  std::uint64_t address_space = 0;  // RLIMIT_AS less the address space mapped already
  std::uint64_t data = 0;           // RLIMIT_DATA less the data mapped already
  std::uint64_t job = 0;            // the Windows job object's memory limit
};

// The limits of this process as the system sets them now.
MemoryLimits ReadMemoryLimits();

// The same with every file of /proc and /sys read below `root` instead of
// "/", so that a test can hand in copies of another machine's files. The
// resource limits themselves are the process's own.
MemoryLimits ReadMemoryLimits(const std::string& root);

// The smallest of the limits that are set; 0 when none is.
std::uint64_t SmallestMemoryLimit(const MemoryLimits& limits);

// What a resource limit of `limit` bytes leaves when `used` bytes count
// against it already: 0 when `limit` is 0 (none), 1 when nothing is left (so
// that the limit still counts as set).
std::uint64_t RemainingUnderLimit(std::uint64_t limit, std::uint64_t used);

// Text parsing shared by the POSIX reading; each is given a file's content.

// A cgroup memory limit file (v2 memory.max or v1 memory.limit_in_bytes): the
// number of bytes, or 0 for "max", for a value no machine reaches (what v1
// writes when there is no limit) and for anything unreadable.
std::uint64_t ParseCgroupMemoryLimit(std::string_view content);

// The size in bytes of a "Name:   123 kB" line of /proc/self/status; 0 when
// the name is not there.
std::uint64_t ParseStatusKibibytes(std::string_view content, std::string_view name);

// Where the memory limit files of this process's cgroups are, from
// /proc/self/cgroup and /proc/self/mountinfo: for each hierarchy that holds
// the memory controller (cgroup v1) and the unified one (v2), the folder of
// the process's cgroup, found as the mount point joined with the cgroup's path
// relative to the mount's root, with the file name its limit is kept in.
struct CgroupMemoryFolder {
  std::string folder;     // e.g. /sys/fs/cgroup/system.slice/x.service
  std::string mount;      // the hierarchy's mount point: the walk up stops there
  std::string file_name;  // memory.max or memory.limit_in_bytes
};
std::vector<CgroupMemoryFolder> CgroupMemoryFolders(std::string_view proc_self_cgroup,
                                                    std::string_view proc_self_mountinfo);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_PROCESS_LIMITS_H_
