/*
 * Checks both budget rules with tables. The operator's text covers values above the 1 GiB cap and
 * texts that must give 0; the limit cases give a quarter of the limit or hit the cap.
 */
#include "records/sort/memory_budget.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace kelvador {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The twenty-digit text is rejected by the check after each digit, not by wrapping, so it gives 0
// rather than some smaller budget.
TEST(MemoryBudget, TheBudgetSetByTheOperatorWinsAlsoAboveOneGibibyte) {
  const struct {
    const char* text;
    std::size_t budget;  // 0: the default stays in force
  } cases[] = {
      {"4096", 4096 * kMiB}, {"256", 256 * kMiB}, {"1", kMiB},
      {"0", 0},              {"12x", 0},          {"", 0},
      {"-5", 0},             {"99999999999999999999", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MemoryBudgetFromText(c.text), c.budget) << "'" << c.text << "'";
  }
}

// 3072 MiB / 4 = 768 MiB stays under the cap, while 4096 MiB / 4 = 1024 MiB meets it exactly, so
// the boundary gives the same 1 GiB either way.
TEST(MemoryBudget, TheBudgetIsAQuarterOfTheLimitAndAtMostOneGibibyte) {
  const struct {
    std::uint64_t smallest_limit;
    std::size_t budget;
  } cases[] = {
      {0, 1024 * kMiB},                // no limit known
      {256 * kMiB, 64 * kMiB},         // a service's MemoryMax=
      {3072 * kMiB, 768 * kMiB},       // a container
      {4096 * kMiB, 1024 * kMiB},
      {64 * 1024 * kMiB, 1024 * kMiB},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MemoryBudgetWithin(c.smallest_limit), c.budget) << c.smallest_limit;
  }
}

}  // namespace
}  // namespace kelvador
