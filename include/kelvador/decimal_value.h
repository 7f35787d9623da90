#ifndef KELVADOR_DECIMAL_VALUE_H_
#define KELVADOR_DECIMAL_VALUE_H_

#include <cstdint>
#include <limits>
#include <string_view>

namespace kelvador {

// Decimal conversion as atoi reads: leading white space, an optional sign,
// then digits up to the first other character; no digits give 0. A value past
// the 32-bit range is held at its end (INT32_MIN or INT32_MAX) instead of
// overflowing.
inline std::int32_t DecimalValue(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    magnitude = magnitude * 10 + (text[at] - '0');
    if (magnitude > kLimit) magnitude = kLimit;
  }
  if (negative) return static_cast<std::int32_t>(-magnitude);
  return static_cast<std::int32_t>(magnitude == kLimit ? kLimit - 1 : magnitude);
}

}  // namespace kelvador

#endif  // KELVADOR_DECIMAL_VALUE_H_
