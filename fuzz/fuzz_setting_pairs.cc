// Fuzzes the record-pair reader of the settings file apart from the cipher,
// which costs a key schedule per lookup and would hold the reader to a few
// hundred executions a second. The input is the content of a settings file.
// Besides the sanitizers, the target checks that the pairs tile the text in
// order, that every offset lies inside the text, that the value is the text
// between its offsets, and that section and key are what the fields of the
// pair's lines say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/settings_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Line A of a pair as the reader sees it: one read of at most 199 characters,
// its line feed included when it fits, a carriage return before the line feed
// dropped.
std::string LineAOf(std::string_view text, const kelvador::SettingPair& pair) {
  std::string line;
  for (std::size_t at = pair.begin; at < pair.line_b; ++at) {
    if (text[at] == '\r' && at + 1 < pair.line_b && text[at + 1] == '\n') continue;
    line.push_back(text[at]);
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kelvador::SettingPairReader reader(text);
  kelvador::SettingPair pair;
  std::size_t expected_begin = 0;
  while (reader.Next(&pair)) {
    Check(pair.begin == expected_begin);
    Check(pair.begin < pair.line_b && pair.line_b <= pair.value_begin);
    Check(pair.value_begin <= pair.value_end && pair.value_end <= pair.end);
    Check(pair.end <= text.size() && pair.end > pair.line_b);
    Check(reader.position() == pair.end);
    Check(text.substr(pair.value_begin, pair.value_end - pair.value_begin) == pair.record.value);
    Check(pair.record.value.find('\n') == std::string::npos);

    const std::string line_a = LineAOf(text, pair);
    Check(line_a.size() <= 199);
    const int first = kelvador::FindNthChar(line_a, ';', 1);
    const int second = kelvador::FindNthChar(line_a, ';', 2);
    Check(pair.record.section == kelvador::CopySubstring(line_a, first + 1, second - first - 1));

    // A key that is not empty is the text between the first two ';' of line
    // B (an empty one gives the rest of the line).
    const std::string_view line_b = text.substr(pair.line_b, pair.end - pair.line_b);
    const int key_start = kelvador::FindNthChar(line_b, ';', 1);
    const int key_end = kelvador::FindNthChar(line_b, ';', 2);
    if (key_start >= 0 && key_end > key_start + 1) {
      Check(std::string_view(pair.record.key) ==
            line_b.substr(static_cast<std::size_t>(key_start) + 1,
                          static_cast<std::size_t>(key_end - key_start - 1)));
    }
    expected_begin = pair.end;
  }
  Check(reader.position() == expected_begin);
  return 0;
}
