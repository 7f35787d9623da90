/*
 * Implements a command-line tool that writes, lists and enciphers values of the system settings
 * file. RunSettingsTool hands the first word to RunSet, RunList or RunEncrypt. RunSet starts from
 * the file's bytes, or from empty text when the file is missing, and lets SetSettingInText edit
 * that text in memory; only an edit that succeeds replaces the file, in one step. SetSettingInText
 * finds the pair with the same LookUpSetting the run uses and refuses any edit that does not read
 * back as the given value. It also refuses a line B too long for 399-character readers.
 */
#include "settings/settings_tool.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "kelvador/version.h"
#include "platform/file_replace.h"
#include "platform/regular_file.h"
#include "platform/secret_input.h"
#include "platform/whole_file.h"
#include "settings/settings_file.h"
#include "settings/value_cipher.h"

namespace kelvador {
namespace {

constexpr char kNewSection[] = ";SYSTEM;";
constexpr char kPasswordKey[] = "PASS";
constexpr char kMaskedValue[] = "********";
// The longest NET8 value RunSet accepts without printing a note.
constexpr std::size_t kMaxServiceLength = 41;
// Readers of the settings file that read line B in one read of 399 characters
// need the whole line, its line feed included, to fit into that read.
constexpr std::size_t kMaxLineBChars = 399;

// Process exit codes: 0 when the command worked, 1 when it failed, 2 for wrong usage.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "Usage: kelvador-settings COMMAND ...\n"
    "Writes and shows the enciphered system settings file (Files/Vantorium.Ini).\n"
    "\n"
    "  set FILE KEY [VALUE]  give KEY the value VALUE; without VALUE, or with \"-\",\n"
    "                        the value is read from standard input (typed without\n"
    "                        echo on a terminal). Creates FILE when it is missing.\n"
    "  list FILE             show number, section, key and value of every pair\n"
    "                        (the value of PASS as ********)\n"
    "  encrypt [VALUE]       print the enciphered value as hexadecimal text\n"
    "  --help                show this text\n"
    "  --version             show the version\n"
    "\n"
    "Keys read by kelvador: NET8, LOGIN, PASS, DB_SYSTEM.\n";

// The line end the text uses: that of its first line, LF for a text without one.
std::string LineEnd(std::string_view text) {
  const std::size_t line_feed = text.find('\n');
  // The line_feed > 0 test keeps the index before the line feed inside the text; "a\r\nb\n" gives
  // CRLF because only the first line is examined.
  if (line_feed != std::string_view::npos && line_feed > 0 && text[line_feed - 1] == '\r') {
    return "\r\n";
  }
  return "\n";
}

// How many characters a text-mode line read takes for the line starting at
// `line_start`: up to and including its line feed, a carriage return before
// the line feed not counted.
std::size_t LineReadLength(std::string_view text, std::size_t line_start) {
  const std::size_t line_feed = text.find('\n', line_start);
  if (line_feed == std::string_view::npos) return text.size() - line_start;
  const bool carriage_return = line_feed > line_start && text[line_feed - 1] == '\r';
  // Example: for "1;K;AB\r\n" starting at 0, the line feed is at 7 and a carriage return stands
  // before it, so 7 + 1 - 0 - 1 = 7 characters, "1;K;AB\n".
  return line_feed + 1 - line_start - (carriage_return ? 1 : 0);
}

// Only spaces, tabs and line ends count as blank; the empty text is blank.
bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// The smallest number above every number in use, or the smallest unused
// positive one when the largest is already taken.
std::int32_t NextFreeNumber(std::string_view text) {
  std::set<std::int32_t> used;
  SettingPairReader reader(text);
  SettingPair pair;
  while (reader.Next(&pair)) used.insert(pair.record.number);
  const std::int32_t largest = used.empty() ? 0 : *used.rbegin();
  // Example: numbers {0, 3, 7} give 8; no pairs, or only numbers of 0 or below, give 1.
  if (largest < 1) return 1;
  if (largest < std::numeric_limits<std::int32_t>::max()) return largest + 1;
  // Reached only when the largest number is INT32_MAX: {1, 2, INT32_MAX} gives 3.
  std::int32_t number = 1;
  while (used.count(number) != 0) ++number;
  return number;
}

// Shows a field on one line: control characters and "\" escaped.
std::string Shown(std::string_view text) {
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Escaping "\" itself keeps a literal backslash apart from an escape; a byte 0x01 shows as
    // "\x01", and the buffer holds those four characters plus the terminator.
    if (c == '\\') {
      shown += "\\\\";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

void PrintError(const std::string& message) {
  std::fprintf(stderr, "kelvador-settings: %s\n", message.c_str());
}

// Why reading the settings file `file_name` failed, from errno.
std::string ReadFailure(const std::string& file_name) {
  // Reads errno, so it must be called straight after the failed read.
  return "cannot read " + file_name + ": " + ReadFailureReason(errno);
}

int UsageError(const std::string& message) {
  PrintError(message);
  std::fputs("Try 'kelvador-settings --help'.\n", stderr);
  return kExitUsage;
}

// The value from the command line, or from standard input for "-" or none.
int ValueArgument(const std::vector<std::string>& words, std::size_t index,
                  const std::string& prompt, std::string* value) {
  // "-" and an absent word both mean standard input, where ReadSecretInput shows the prompt. The
  // function returns 0 on success and -1 after printing why it failed.
  if (index < words.size() && words[index] != "-") {
    *value = words[index];
    return 0;
  }
  if (ReadSecretInput(prompt, value) != 0) {
    PrintError("cannot read the value from standard input");
    return -1;
  }
  return 0;
}

int RunSet(const std::vector<std::string>& words) {
  // words[0] is "set", so three or four words mean FILE, KEY and an optional VALUE.
  if (words.size() < 3 || words.size() > 4) {
    return UsageError("set needs FILE, KEY and an optional VALUE");
  }
  const std::string& file_name = words[1];
  const std::string& key = words[2];
  std::string text;
  std::error_code status;
  // The error_code form reports a path that cannot be examined instead of throwing. A missing file
  // leaves the text empty, so the key is added to new text.
  const bool exists = std::filesystem::exists(file_name, status);
  if (status) {
    PrintError("cannot examine " + file_name + ": " + status.message());
    return kExitFailed;
  }
  if (exists && ReadFileBytes(file_name, &text) != 0) {
    PrintError(ReadFailure(file_name));
    return kExitFailed;
  }
  std::string value;
  if (ValueArgument(words, 3, "Value for " + key + ": ", &value) != 0) return kExitFailed;

  SetOutcome outcome;
  std::string error;
  const int set = SetSettingInText(&text, key, value, &outcome, &error);
  // The length is kept because the value is wiped before the NET8 note below needs it.
  const std::size_t value_length = value.size();
  WipeText(&value);
  if (set != 0) {
    PrintError(error);
    return kExitFailed;
  }
  // The file is touched only after the edit was checked in memory.
  if (ReplaceFileAtomically(file_name, text, &error) != 0) {
    PrintError(error);
    return kExitFailed;
  }
  // The lookup took a pair with another key because an empty section or number 0 answers any key;
  // for example, setting PASS where the first pair is "0;NET8;…" rewrites that NET8 pair.
  if (!outcome.added && outcome.taken_key != key) {
    PrintError("note: pair " + std::to_string(outcome.number) + " (key \"" +
               Shown(outcome.taken_key) +
               "\") answers every lookup because its section is empty or its number is 0; "
               "its value was replaced");
  }
  if (key == "NET8" && value_length > kMaxServiceLength) {
    PrintError("note: kelvador ignores a NET8 value longer than 41 characters");
  }
  std::printf("%s: pair %d %s\n", key.c_str(), outcome.number, outcome.added ? "added" : "updated");
  return kExitDone;
}

int RunList(const std::vector<std::string>& words) {
  if (words.size() != 2) return UsageError("list needs FILE");
  std::string text;
  if (ReadFileBytes(words[1], &text) != 0) {
    PrintError(ReadFailure(words[1]));
    return kExitFailed;
  }
  std::fputs(ListSettings(text).c_str(), stdout);
  return kExitDone;
}

int RunEncrypt(const std::vector<std::string>& words) {
  if (words.size() > 2) return UsageError("encrypt takes one VALUE");
  std::string value;
  if (ValueArgument(words, 1, "Value: ", &value) != 0) return kExitFailed;
  std::string hex;
  // A result other than 1 is reported as a zero byte, the same failure SetSettingInText reports.
  const int enciphered = EncryptHexValue(value, kSettingValueKey, &hex);
  WipeText(&value);
  if (enciphered != 1) {
    PrintError("the value holds a zero byte, which the settings file cannot keep");
    return kExitFailed;
  }
  std::printf("%s\n", hex.c_str());
  return kExitDone;
}

}  // namespace

int SetSettingInText(std::string* text, std::string_view key, std::string_view value,
                     SetOutcome* outcome, std::string* error) {
  // The view has length 4 so that the NUL byte is searched for as well; a plain literal would end
  // before it.
  if (key.empty() || key.find_first_of(std::string_view(";\r\n\0", 4)) != std::string_view::npos) {
    *error = "a key must not be empty nor hold \";\" or a line end";
    return -1;
  }
  std::string hex;
  // The value is enciphered before anything else changes, so a value that cannot be stored leaves
  // *text and *outcome as they were.
  if (EncryptHexValue(value, kSettingValueKey, &hex) != 1) {
    *error = "the value holds a zero byte, which the settings file cannot keep";
    return -1;
  }
  std::string updated;
  std::string old_value;
  SettingPair pair;
  *outcome = SetOutcome{};
  // An invalid old value is found too and is overwritten. Splicing at value_begin and value_end
  // keeps everything else in the file byte for byte, including the pair's own line end.
  if (LookUpSetting(*text, "", key, 0, &old_value, &pair) != kSettingNotFound) {
    WipeText(&old_value);
    updated = text->substr(0, pair.value_begin) + hex + text->substr(pair.value_end);
    // A last line B gets the line end it lacked: without it, line reads that
    // look for the line feed would take the value as empty.
    if (pair.end == text->size() && (text->empty() || text->back() != '\n')) {
      updated += LineEnd(*text);
    }
    outcome->number = pair.record.number;
    outcome->taken_key = pair.record.key;
  } else {
    // Appended after the last pair. A lone last line (a line A without its
    // line B) would pair with the new lines; a blank one is kept after them.
    SettingPairReader reader(*text);
    // Runs the reader to its end only to learn the position after the last whole pair.
    while (reader.Next(&pair)) {
    }
    const std::size_t at = reader.position();
    const std::string_view rest = std::string_view(*text).substr(at);
    // Example: text ending in ";S;\n" has a line A with no line B; the new lines would pair with
    // it, so the edit is refused.
    if (!IsBlank(rest)) {
      *error = "the file ends with a line that belongs to no pair; correct it first";
      return -1;
    }
    const std::string line_end = LineEnd(*text);
    outcome->number = NextFreeNumber(*text);
    outcome->added = true;
    outcome->taken_key = std::string(key);
    updated = text->substr(0, at);
    // The text before the new pair must end with a line feed, or the new line A would join the
    // last line.
    if (!updated.empty() && updated.back() != '\n') updated += line_end;
    updated += kNewSection + line_end + std::to_string(outcome->number) + ";" + std::string(key) +
               ";" + hex + line_end;
    updated += rest;
  }
  // The run must now read exactly this value for the key.
  std::string check;
  SettingPair written;
  // The edit is read back with the run's own lookup; a pair placed earlier that answers by section
  // or number would return another value and cause a refusal.
  const bool read_back =
      LookUpSetting(updated, "", key, 0, &check, &written) == kSettingFound && check == value;
  WipeText(&check);
  if (!read_back) {
    *error = "the changed file would not give the value back; nothing was written";
    return -1;
  }
  // The count includes the line feed but not a carriage return; for example, a line B of 398
  // characters plus LF is allowed, and 399 plus LF is not.
  if (LineReadLength(updated, written.line_b) > kMaxLineBChars) {
    *error = "the value is too long: its line would hold more than " +
             std::to_string(kMaxLineBChars) +
             " characters with its line end, more than older readers take in one piece; "
             "nothing was written";
    return -1;
  }
  *text = std::move(updated);
  return 0;
}

std::string ListSettings(std::string_view text) {
  std::string password;
  SettingPair password_pair;
  // The pair that answers a PASS lookup may have another key; it is remembered by its start so
  // that its value is masked as well.
  const bool password_found =
      LookUpSetting(text, "", kPasswordKey, 0, &password, &password_pair) != kSettingNotFound;
  WipeText(&password);

  std::string listing;
  SettingPairReader reader(text);
  SettingPair pair;
  while (reader.Next(&pair)) {
    const SettingRecord& record = pair.record;
    std::string value;
    std::string shown;
    // A value that cannot be deciphered is shown as a marker, never as its raw text.
    if (DecryptHexValue(record.value, kSettingValueKey, &value) != 1) {
      shown = "(invalid value)";
    } else if (record.key == kPasswordKey ||
               (password_found && pair.begin == password_pair.begin)) {
      shown = kMaskedValue;
    } else {
      shown = Shown(value);
    }
    WipeText(&value);
    listing += std::to_string(record.number) + "\t" + Shown(record.section) + "\t" +
               Shown(record.key) + "\t" + shown + "\n";
  }
  return listing;
}

int RunSettingsTool(int argc, char** argv) {
  // argv[0], when present, is skipped, so words[0] is the command.
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (words.empty()) return UsageError("a command is missing");
  const std::string& command = words[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitDone;
  }
  if (command == "--version") {
    std::printf("kelvador-settings %s\n", KELVADOR_VERSION);
    return kExitDone;
  }
  if (command == "set") return RunSet(words);
  if (command == "list") return RunList(words);
  if (command == "encrypt") return RunEncrypt(words);
  return UsageError("unknown command \"" + command + "\"");
}

}  // namespace kelvador
