// The shared types of include/kelvador.
#include "kelvador/decimal_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvador {
namespace {

// Text is read like atoi: leading whitespace, one sign, then digits up to the first non-digit,
// giving 0 when no digit follows. Values beyond either end clamp to INT32_MAX or INT32_MIN, for
// example "2147483648" gives 2147483647.
TEST(DecimalValue, ReadsAsAtoiAndHoldsTheEndsOfThe32BitRange) {
  struct Case {
    std::string text;
    std::int32_t value;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"abc", 0},
      {"12", 12},
      {"  \t\n+7", 7},
      {"-3x9", -3},
      {"007", 7},
      {"- 5", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", -2147483647 - 1},
      {"-99999999999999999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalValue(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace kelvador
