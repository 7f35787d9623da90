/*
 * Explains to the user why a definition section gives no statement or a poor layout, without
 * changing any state. ExplainMissingStatement reads the file itself and names the first cause it
 * finds. CheckDefinitionSection reads each value whole and compares it with what the run keeps
 * under its size limits of 199 statement characters, 3 width characters and SQL001 to SQL999.
 * CheckSelectList compares the layout with the item count of the opened query. Each function
 * returns its Findings as a list.
 */
#include "definition/definition_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "definition/profile_text.h"
#include "platform/file_lookup.h"
#include "platform/regular_file.h"
#include "platform/whole_file.h"

namespace kelvador {
namespace {

// 1 << 20 is 1048576, a read size large enough that GetString returns the full value, so its
// length can be compared with what the run keeps.
constexpr std::size_t kWholeValue = 1 << 20;  // reads a value without cutting it
constexpr std::size_t kLongestStatementLine = 199;
constexpr std::size_t kLongestWidthText = 3;
constexpr int kLastStatementLine = 999;

// Only A to Z are folded, so bytes outside ASCII must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// ("SQL", 7, 3) gives "SQL007" and ("FELD", 12, 2) gives "FELD12". The 16-byte buffer cuts longer
// results at 15 characters.
std::string Key(const char* prefix, int number, int digits) {
  char key[16];
  std::snprintf(key, sizeof key, "%s%0*d", prefix, digits, number);
  return key;
}

// True when the text holds the NUL bytes of UTF-16 or starts with its mark.
bool LooksLikeUtf16(std::string_view text) {
  // Any zero byte counts, since UTF-16 text of ASCII letters has one in every character.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return true;
  return text.find('\0') != std::string_view::npos;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

// What is wrong with an FLEN text, or the empty text when nothing is.
std::string WidthProblem(std::string_view width) {
  // The cases are tested in order. "x1" passes the first test but stops the digit loop at 0 and
  // has no digits. "-0" skips the negative message because its value is 0 and is reported as "is
  // 0". "12x" reads 12 and stops at 'x', which gives "has characters after its digits". "1234" is
  // refused by length before any parsing.
  if (width.find_first_of("0123456789") == std::string_view::npos) return "has no digits";
  if (width.size() > kLongestWidthText) return "is over 3 characters long (only 3 are read)";
  std::size_t at = 0;
  bool negative = false;
  if (width[0] == '+' || width[0] == '-') negative = width[at++] == '-';
  int value = 0;
  for (; at < width.size() && width[at] >= '0' && width[at] <= '9'; ++at) {
    value = value * 10 + (width[at] - '0');
  }
  // `at` still at the sign length means no digit came right after the optional sign.
  if (at == (width[0] == '+' || width[0] == '-' ? 1u : 0u)) return "has no digits";
  if (negative && value != 0) return "is negative";
  if (value == 0) return "is 0";
  if (at != width.size()) return "has characters after its digits";
  return {};
}

}  // namespace

std::vector<std::string> ListSections(std::string_view text) {
  return ProfileText(text).section_names();
}

Findings ExplainMissingStatement(const std::string& path, std::string_view section) {
  Findings findings;
  std::string text;
  // errno is cleared first so that the reason reported belongs to this read alone.
  errno = 0;
  if (ReadFileBytes(ResolveFileName(path), &text) != 0) {
    findings.push_back({Severity::kError, "cannot read the definition file " + path + ": " +
                                              ReadFailureReason(errno)});
    return findings;
  }
  // This is checked before the sections are looked for, because UTF-16 text would show no section
  // names and the message would then mislead.
  if (LooksLikeUtf16(text)) {
    findings.push_back({Severity::kError, "the definition file " + path +
                                              " looks like UTF-16 text; save it as ANSI or UTF-8"});
    return findings;
  }
  const std::vector<std::string> sections = ListSections(text);
  bool found = false;
  // A section counts as present when a name matches with ASCII letter case ignored.
  for (const std::string& name : sections) found = found || EqualIgnoringCase(name, section);
  if (!found) {
    findings.push_back(
        {Severity::kError, "the definition file " + path + " has no section [" +
                               std::string(section) + "]; it holds " +
                               (sections.empty() ? "no sections" : JoinNames(sections))});
  } else {
    // When the section exists, the error assumes SQL001 is missing; SQL001 itself is not read
    // here.
    findings.push_back({Severity::kError, "section [" + std::string(section) + "] of " + path +
                                              " has no statement line SQL001"});
  }
  return findings;
}

Findings CheckDefinitionSection(const ProfileSource& source, std::string_view section,
                                std::string_view terminal_name) {
  Findings findings;
  auto warn = [&findings](std::string text) {
    findings.push_back({Severity::kWarning, std::move(text)});
  };

  // The loop goes on past empty lines so that a later filled line can be reported. With SQL001,
  // SQL002 and SQL004 set, `first_missing` becomes 3, and SQL004 then warns once and ends the
  // loop.
  int first_missing = 0;
  bool uses_placeholder = false;
  for (int line = 1; line <= kLastStatementLine; ++line) {
    const std::string key = Key("SQL", line, 3);
    const std::string value = source.GetString(section, key, kWholeValue);
    if (value.empty()) {
      if (first_missing == 0) first_missing = line;
      continue;
    }
    if (first_missing != 0) {
      warn(key + " follows the missing " + Key("SQL", first_missing, 3) +
           ": the statement ends before it, so it and every line after it are never read");
      break;
    }
    // Values are read whole, so a length over 199 shows characters the run cuts off.
    if (value.size() > kLongestStatementLine) {
      warn(key + " is " + std::to_string(value.size()) +
           " characters long; only the first 199 are read");
    }
    uses_placeholder = uses_placeholder || value.find("$parm01") != std::string::npos;
  }
  if (uses_placeholder && terminal_name.empty()) {
    warn("the statement uses $parm01 but the terminal name is empty");
  }

  for (int column = 1; column <= kColumnCount; ++column) {
    const std::string name_key = Key("FELD", column, 2);
    const std::string format_key = Key("FTYP", column, 2);
    const std::string width_key = Key("FLEN", column, 2);
    // A column is enabled when FELDnn is non-empty at the run's read size of 100.
    const bool enabled = !source.GetString(section, name_key, 100).empty();
    const std::string format = source.GetString(section, format_key, kWholeValue);
    const std::string width = source.GetString(section, width_key, kWholeValue);
    if (!enabled) {
      // The warning names FTYPnn when it is set and FLENnn otherwise.
      if (!format.empty() || !width.empty()) {
        warn((format.empty() ? width_key : format_key) + " is set but " + name_key +
             " is not: column " + std::to_string(column) + " is not written");
      }
      continue;
    }
    if (format.empty() || width.empty()) {
      warn(name_key + " is set but " + (format.empty() ? format_key : width_key) +
           " is missing: column " + std::to_string(column) + " contributes nothing");
      continue;
    }
    // The full value must match exactly, letter case included. A second read at size 5 shows the 4
    // characters the run keeps: "CHARS" becomes the usable "CHAR", while "Dec" stays unusable.
    if (format != "CHAR" && format != "DEC" && format != "TXT") {
      const std::string read = source.GetString(section, format_key, 5);
      const bool usable = read == "CHAR" || read == "DEC" || read == "TXT";
      warn(format_key + " is \"" + format + "\", not exactly CHAR, DEC or TXT: column " +
           std::to_string(column) + (usable ? " is read as " + read : " contributes nothing"));
    }
    // A width that is too long or has trailing characters still gives the run a number; every
    // other problem gives the column nothing.
    const std::string problem = WidthProblem(width);
    if (!problem.empty()) {
      warn(width_key + " \"" + width + "\" " + problem + ": column " + std::to_string(column) +
           (problem.starts_with("is over") || problem.starts_with("has characters")
                ? " takes the width read"
                : " contributes nothing"));
    }
  }
  return findings;
}

Findings CheckSelectList(const ColumnLayout& layout, int item_count) {
  std::vector<std::string> beyond;
  int first_column = 0;
  // When `item_count` is kColumnCount or more the loop does not run, and no warning results.
  for (int column = item_count + 1; column <= kColumnCount; ++column) {
    if (layout[column - 1].name.empty()) continue;
    if (first_column == 0) first_column = column;
    beyond.push_back(Key("FELD", column, 2));
  }
  if (beyond.empty()) return {};
  const std::string items = std::to_string(item_count) + (item_count == 1 ? " item" : " items");
  if (beyond.size() == 1) {
    return {{Severity::kWarning, beyond[0] + " is beyond the select list of " + items +
                                     ": column " + std::to_string(first_column) +
                                     " is blank in every record"}};
  }
  std::string names;
  for (std::size_t i = 0; i < beyond.size(); ++i) {
    // Names are joined with ", " and the last with " and ", so FELD03, FELD04 and FELD05 read
    // "FELD03, FELD04 and FELD05".
    if (i > 0) names += i + 1 == beyond.size() ? " and " : ", ";
    names += beyond[i];
  }
  return {{Severity::kWarning, names + " are beyond the select list of " + items +
                                   ": their columns are blank in every record"}};
}

}  // namespace kelvador
