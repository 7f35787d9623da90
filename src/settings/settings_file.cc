#include "settings/settings_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "kelvador/decimal_value.h"
#include "platform/whole_file.h"
#include "platform/secure_wipe.h"
#include "settings/value_cipher.h"

namespace kelvador {
namespace {

// Line A is one read of at most 199 characters, stopping after a line feed;
// the line feed stays in the line when it fits. A longer physical line
// continues in the next read, which then counts as line B.
constexpr std::size_t kLineAChars = 199;
// Line B has no limit, so a value is never cut and never spills into the next
// pair (a 399-byte read would leave the rest of a long value as the next
// line A and shift the pairing of the rest of the file).
constexpr std::size_t kLineBChars = std::numeric_limits<std::size_t>::max();

constexpr char kInvalidValueMessage[] = "Ungueltiger Wert fuer %s in Einstellungsdatei\n";

// Reads one line of at most `max_chars` characters from `*position`, stopping
// after a line feed; a carriage return before a line feed is dropped. Returns
// false, reading nothing, at the end of the text.
bool ReadLine(std::string_view text, std::size_t max_chars, std::size_t* position,
              std::string* line) {
  line->clear();
  std::size_t at = *position;
  if (at >= text.size()) return false;
  // Room for the whole line at once: a growing line would leave copies of a
  // value in the memory it gives back.
  const std::size_t line_feed = text.find('\n', at);
  const std::size_t rest = (line_feed == std::string_view::npos ? text.size() : line_feed + 1) - at;
  line->reserve(std::min(rest, max_chars));
  while (at < text.size() && line->size() < max_chars) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    const char c = text[at++];
    line->push_back(c);
    if (c == '\n') break;
  }
  *position = at;
  return true;
}

}  // namespace

bool SettingPairReader::Next(SettingPair* pair) {
  std::size_t at = position_;
  std::string line_a;
  std::string line_b;
  if (!ReadLine(text_, kLineAChars, &at, &line_a)) return false;
  const std::size_t line_b_start = at;
  if (!ReadLine(text_, kLineBChars, &at, &line_b)) return false;

  SettingRecord& record = pair->record;
  int p1 = FindNthChar(line_a, ';', 1);
  int p2 = FindNthChar(line_a, ';', 2);
  record.section = CopySubstring(line_a, p1 + 1, p2 - p1 - 1);

  p1 = FindNthChar(line_b, ';', 1);
  p2 = FindNthChar(line_b, ';', 2);
  record.number = DecimalValue(CopySubstring(line_b, 0, p1));
  record.key = CopySubstring(line_b, p1 + 1, p2 - p1 - 1);
  // The value runs to the line feed; a last line without one runs to its end.
  int value_start = 0;
  int count = 0;
  if (p2 >= 0) {
    value_start = p2 + 1;
    const std::size_t line_feed = line_b.find('\n');
    const int line_end =
        static_cast<int>(line_feed == std::string::npos ? line_b.size() : line_feed);
    count = line_end - p2 - 1;
  }
  SecureWipe(record.value);  // the last pair's value, which it replaces
  record.value = CopySubstring(line_b, value_start, count);
  if (!record.value.empty() && record.value.back() == '\n') record.value.pop_back();
  SecureWipe(line_a);
  SecureWipe(line_b);

  // Inside a line every character stands where it stood in the raw text; only
  // the carriage return before the final line feed was dropped.
  pair->begin = position_;
  pair->line_b = line_b_start;
  pair->value_begin = line_b_start + static_cast<std::size_t>(value_start);
  pair->value_end = pair->value_begin + record.value.size();
  pair->end = at;
  position_ = at;
  return true;
}

int FindNthChar(std::string_view text, char c, int n) {
  int found = -1;
  int seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != c) continue;
    found = static_cast<int>(i);
    if (++seen >= n) break;
  }
  return found;
}

std::string CopySubstring(std::string_view source, int start, int count) {
  if (count < 0 || start < 0 || static_cast<std::size_t>(start) >= source.size()) return {};
  const std::string_view rest = source.substr(static_cast<std::size_t>(start));
  if (count == 0) return std::string(rest);
  return std::string(rest.substr(0, static_cast<std::size_t>(count)));
}

bool PairMatches(const SettingRecord& record, std::string_view section, std::string_view key,
                 std::int32_t number) {
  return record.section == section || record.key == key || record.number == number;
}

int LookUpSetting(std::string_view text, std::string_view section, std::string_view key,
                  std::int32_t number, std::string* value, SettingPair* pair) {
  value->clear();
  SettingPairReader reader(text);
  SettingPair candidate;
  while (reader.Next(&candidate)) {
    if (!PairMatches(candidate.record, section, key, number)) continue;
    if (pair != nullptr) *pair = candidate;
    const int result = DecryptHexValue(candidate.record.value, kSettingValueKey, value) == 1
                           ? kSettingFound
                           : kSettingInvalid;
    SecureWipe(candidate.record.value);
    return result;
  }
  SecureWipe(candidate.record.value);
  return kSettingNotFound;
}

std::string ReadSystemSetting(std::string_view section, std::string_view key, int number,
                              const std::string& file_name) {
  std::string text;
  std::string value;
  if (ReadFileBytes(file_name, &text) != 0) return value;
  SettingPair pair;
  if (LookUpSetting(text, section, key, number, &value, &pair) == kSettingInvalid) {
    // Names the setting, never its value.
    const std::string name(key.empty() ? std::string_view(pair.record.key) : key);
    std::printf(kInvalidValueMessage, name.c_str());
  }
  // The enciphered values are as good as the plain ones: the key is built in.
  SecureWipe(pair.record.value);
  SecureWipe(text);
  return value;
}

}  // namespace kelvador
