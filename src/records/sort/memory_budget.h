#ifndef KELVADOR_RECORDS_MEMORY_BUDGET_H_
#define KELVADOR_RECORDS_MEMORY_BUDGET_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvador {

// Environment variable that sets the memory budget in MiB.
inline constexpr char kMemoryBudgetVariable[] = "KELVADOR_MEMORY_BUDGET_MB";

// The memory the records of one run may hold (records, sorting index and
// buffers together) unless the run sets one: a quarter of the smallest memory
// limit of the process (platform/process_limits.h: physical memory, cgroup,
// resource limits, job object), at most 1 GiB. Past the budget, sorted runs go
// to temporary files beside the download file. Reads the limits each call.
std::size_t DefaultMemoryBudgetBytes();

// A quarter of `smallest_limit` bytes, at most 1 GiB; 1 GiB when the limit
// is 0 (none known).
std::size_t MemoryBudgetWithin(std::uint64_t smallest_limit);

// The budget in bytes that `text` (the value of KELVADOR_MEMORY_BUDGET_MB)
// sets: a whole number of MiB from 1 on, also above 1 GiB. 0 for any other
// text, which leaves the default in force.
std::size_t MemoryBudgetFromText(std::string_view text);

}  // namespace kelvador

#endif  // KELVADOR_RECORDS_MEMORY_BUDGET_H_
