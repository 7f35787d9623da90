#ifndef KELVADOR_RECORDS_MEMORY_BUDGET_H_
#define KELVADOR_RECORDS_MEMORY_BUDGET_H_

#include <cstddef>
#include <cstdint>

namespace kelvador {

// The name of the environment variable that sets the memory budget in MiB.
inline constexpr char kMemoryBudgetVariable[] = "KELVADOR_MEMORY_BUDGET_MB";

// The memory the records of one run may hold (records, sorting index and
// buffers together). Past it, sorted runs go to temporary files beside the
// download file. Default: a quarter of the smallest memory limit of the
// process (platform/process_limits.h: physical memory, cgroup, resource
// limits, job object), at most 1 GiB. KELVADOR_MEMORY_BUDGET_MB, a whole
// number of MiB from 1 on, sets it for an operator or a test, also above
// 1 GiB; any other value is ignored.
std::size_t MemoryBudgetBytes();

// The default above, without looking at the environment.
std::size_t DefaultMemoryBudgetBytes();

// A quarter of `smallest_limit` bytes, at most 1 GiB; 1 GiB when the limit
// is 0 (none known).
std::size_t MemoryBudgetWithin(std::uint64_t smallest_limit);

}  // namespace kelvador

#endif  // KELVADOR_RECORDS_MEMORY_BUDGET_H_
