/*
 * Turns either a process memory limit or an operator's text into the byte budget for sorting
 * records. A limit gives a quarter of itself, capped at 1 GiB. The text is a whole number of MiB,
 * parsed digit by digit. DefaultMemoryBudgetBytes reads the limits afresh on every call and passes
 * the smallest to MemoryBudgetWithin.
 */
#include "records/sort/memory_budget.h"

#include <cstdint>

#include "platform/process_limits.h"

namespace kelvador {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kDefaultBudget = 1024 * kMiB;
constexpr std::size_t kLargestBudgetMiB = std::size_t{1} << 30;  // 1 PiB

}  // namespace

std::size_t MemoryBudgetWithin(std::uint64_t smallest_limit) {
  if (smallest_limit == 0) return kDefaultBudget;
  const std::uint64_t quarter = smallest_limit / 4;
  return quarter < kDefaultBudget ? static_cast<std::size_t>(quarter) : kDefaultBudget;
}

std::size_t DefaultMemoryBudgetBytes() {
  return MemoryBudgetWithin(SmallestMemoryLimit(ReadMemoryLimits()));
}

std::size_t MemoryBudgetFromText(std::string_view text) {
  std::size_t mib = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    mib = mib * 10 + static_cast<std::size_t>(c - '0');
    // Checked after every digit, so a long text is rejected as soon as it passes 2^30 MiB, long
    // before mib * 10 could wrap. Empty text and "0" fall through to 0 * kMiB, which leaves the
    // default in force.
    if (mib > kLargestBudgetMiB) return 0;
  }
  return mib * kMiB;
}

}  // namespace kelvador
