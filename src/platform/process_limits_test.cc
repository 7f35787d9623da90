#include "platform/process_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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
  };
  const Case cases[] = {
      {"v2_service", 256 * kMiB},        // MemoryMax= of the service
      {"v2_parent_limit", 2048 * kMiB},  // on user.slice, two levels up
      {"v2_container", 1024 * kMiB},     // the namespace's root
      {"v1_container", 512 * kMiB},      // mounted from the container's cgroup
      {"hybrid", 3072 * kMiB},           // v1 memory, one level up
      {"hybrid_unlimited", 0},           // v1's "no limit" number everywhere
      {"none_such", 0},                  // nothing readable
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadMemoryLimits(Fixture(c.fixture)).cgroup, c.cgroup) << c.fixture;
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

}  // namespace
}  // namespace kelvador
