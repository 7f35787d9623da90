#ifndef KELVADOR_RECORDS_MEMORY_BUDGET_H_
#define KELVADOR_RECORDS_MEMORY_BUDGET_H_

#include <cstddef>
#include <string_view>

namespace kelvador {

// The name of the environment variable that sets the memory budget in MiB.
inline constexpr char kMemoryBudgetVariable[] = "KELVADOR_MEMORY_BUDGET_MB";

// The memory the records of one run may hold (records, sorting index and
// buffers together) unless the run sets one: 1 GiB, or a quarter of the
// physical memory when that is less. Past the budget, sorted runs go to
// temporary files beside the download file.
std::size_t DefaultMemoryBudgetBytes();

// The budget in bytes that `text` (the value of KELVADOR_MEMORY_BUDGET_MB)
// sets: a whole number of MiB from 1 on. 0 for any other text, which leaves
// the default in force.
std::size_t MemoryBudgetFromText(std::string_view text);

}  // namespace kelvador

#endif  // KELVADOR_RECORDS_MEMORY_BUDGET_H_
