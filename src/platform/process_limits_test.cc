#include "platform/process_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "records/memory_budget.h"

namespace kelvador {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Copies of the /proc/self and cgroup files of real machines, in tests/cgroup.
std::string Fixture(const std::string& name) {
  return std::string(KELVADOR_CGROUP_FIXTURES) + "/" + name;
}

TEST(ProcessLimits, TheCgroupLimitIsTheSmallestOnThePathUp) {
  struct Case {
    const char* fixture;
    std::uint64_t cgroup;  // expected limit
    std::size_t budget;    // expected budget, where the cgroup is the smallest limit
  };
  const Case cases[] = {
      {"v2_service", 256 * kMiB, 64 * kMiB},         // MemoryMax= of the service
      {"v2_parent_limit", 2048 * kMiB, 512 * kMiB},  // on user.slice, two levels up
      {"v2_container", 1024 * kMiB, 256 * kMiB},     // the namespace's root
      {"v1_container", 512 * kMiB, 128 * kMiB},      // mounted from the container's cgroup
      {"hybrid", 3072 * kMiB, 768 * kMiB},           // v1 memory, one level up
      {"hybrid_unlimited", 0, 1024 * kMiB},          // v1's "no limit" number everywhere
      {"none_such", 0, 1024 * kMiB},                 // nothing readable
  };
  for (const Case& c : cases) {
    const MemoryLimits limits = ReadMemoryLimits(Fixture(c.fixture));
    EXPECT_EQ(limits.cgroup, c.cgroup) << c.fixture;
    const std::uint64_t smallest = SmallestMemoryLimit(limits);
    if (c.cgroup != 0 && smallest == c.cgroup) {
      EXPECT_EQ(MemoryBudgetWithin(smallest), c.budget) << c.fixture;
    }
    std::printf("%s: cgroup limit %llu MiB, budget %zu MiB\n", c.fixture,
                static_cast<unsigned long long>(limits.cgroup / kMiB),
                MemoryBudgetWithin(smallest) / static_cast<std::size_t>(kMiB));
  }
}

TEST(ProcessLimits, TheSmallestSetLimitCounts) {
  struct Case {
    MemoryLimits limits;
    std::uint64_t smallest;
  };
  const Case cases[] = {
      {{}, 0},
      {{16384 * kMiB, 0, 0, 0, 0}, 16384 * kMiB},
      {{16384 * kMiB, 256 * kMiB, 0, 0, 0}, 256 * kMiB},
      {{16384 * kMiB, 256 * kMiB, 100 * kMiB, 0, 0}, 100 * kMiB},
      {{16384 * kMiB, 0, 0, 90 * kMiB, 0}, 90 * kMiB},
      {{2048 * kMiB, 0, 0, 0, 512 * kMiB}, 512 * kMiB},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SmallestMemoryLimit(c.limits), c.smallest)
        << c.limits.physical << " " << c.limits.cgroup << " " << c.limits.address_space << " "
        << c.limits.data << " " << c.limits.job;
  }
}

TEST(ProcessLimits, AResourceLimitCountsWhatIsMappedAlready) {
  EXPECT_EQ(RemainingUnderLimit(0, 20 * kMiB), 0u);  // no limit
  EXPECT_EQ(RemainingUnderLimit(140000 * 1024, 20 * kMiB), 140000 * 1024 - 20 * kMiB);
  EXPECT_EQ(RemainingUnderLimit(10 * kMiB, 20 * kMiB), 1u);  // used up, still a limit
}

TEST(ProcessLimits, LimitFilesAreReadAsTheKernelWritesThem) {
  const struct {
    const char* content;
    std::uint64_t bytes;
  } cases[] = {
      {"268435456\n", 268435456},
      {"max\n", 0},
      {"9223372036854771712\n", 0},  // v1 without a limit
      {"", 0},
      {"12x\n", 0},
      {"99999999999999999999999\n", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseCgroupMemoryLimit(c.content), c.bytes) << "'" << c.content << "'";
  }
  const char status[] =
      "Name:\tkelvador\nVmPeak:\t   21388 kB\nVmSize:\t   21000 kB\nVmData:\t     848 kB\n";
  EXPECT_EQ(ParseStatusKibibytes(status, "VmSize"), 21000u * 1024);
  EXPECT_EQ(ParseStatusKibibytes(status, "VmData"), 848u * 1024);
  EXPECT_EQ(ParseStatusKibibytes(status, "VmSwap"), 0u);
}

TEST(ProcessLimits, TheBudgetSetByTheOperatorWinsAlsoAboveOneGibibyte) {
  const struct {
    const char* text;
    std::size_t budget;
  } cases[] = {
      {"4096", 4096 * kMiB},
      {"256", 256 * kMiB},
      {"0", DefaultMemoryBudgetBytes()},
      {"12x", DefaultMemoryBudgetBytes()},
  };
  for (const auto& c : cases) {
    ::setenv(kMemoryBudgetVariable, c.text, 1);
    EXPECT_EQ(MemoryBudgetBytes(), c.budget) << c.text;
  }
  ::unsetenv(kMemoryBudgetVariable);
}

TEST(ProcessLimits, TheBudgetIsAQuarterOfTheLimitAndAtMostOneGibibyte) {
  EXPECT_EQ(MemoryBudgetWithin(0), 1024 * kMiB);
  EXPECT_EQ(MemoryBudgetWithin(256 * kMiB), 64 * kMiB);
  EXPECT_EQ(MemoryBudgetWithin(4096 * kMiB), 1024 * kMiB);
  EXPECT_EQ(MemoryBudgetWithin(64 * 1024 * kMiB), 1024 * kMiB);
}

}  // namespace
}  // namespace kelvador
