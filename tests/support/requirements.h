#ifndef KELVADOR_TESTS_SUPPORT_REQUIREMENTS_H_
#define KELVADOR_TESTS_SUPPORT_REQUIREMENTS_H_

// Tests that need something from outside (a database server, test data
// sources) skip when it is missing on a developer's machine, and fail under
// CI=true, where everything they need must be there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace kelvador::testing {

// True when the environment says CI=true.
inline bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace kelvador::testing

// Ends the current test for lack of `reason`'s requirement: a skip, or a
// failure under CI=true. Usable wherever GTEST_SKIP is (it returns).
#define KELVADOR_SKIP_OR_FAIL_IN_CI(reason)                \
  do {                                                     \
    if (::kelvador::testing::RunningInCi()) {              \
      GTEST_FAIL() << "missing under CI=true: " << reason; \
    } else {                                               \
      GTEST_SKIP() << reason;                              \
    }                                                      \
  } while (0)

#endif  // KELVADOR_TESTS_SUPPORT_REQUIREMENTS_H_
