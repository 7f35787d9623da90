#include <windows.h>

#include "platform/process_limits.h"
#include "platform/system_memory.h"

namespace kelvador {
namespace {

// The memory limit of the job object the process runs in, for the process or
// for the whole job, whichever is smaller; 0 outside a job or without one.
std::uint64_t JobMemoryLimit() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION information{};
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &information,
                                 sizeof information, nullptr)) {
    return 0;
  }
  const DWORD flags = information.BasicLimitInformation.LimitFlags;
  std::uint64_t smallest = 0;
  if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) smallest = information.ProcessMemoryLimit;
  if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0 &&
      (smallest == 0 || information.JobMemoryLimit < smallest)) {
    smallest = information.JobMemoryLimit;
  }
  return smallest;
}

}  // namespace

MemoryLimits ReadMemoryLimits() {
  MemoryLimits limits;
  limits.physical = UsableMemoryBytes();
  limits.job = JobMemoryLimit();
  return limits;
}

MemoryLimits ReadMemoryLimits(const std::string&) { return ReadMemoryLimits(); }

}  // namespace kelvador
