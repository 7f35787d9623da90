#include "settings/settings_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "settings/settings_file.h"
#include "settings/value_cipher.h"
#include "support/hex_for_tests.h"

namespace kelvador {
namespace {

struct SetCase {
  std::string name;
  std::string before;
  std::string key, value;
  std::string after;  // the whole text afterwards
  int number;
  bool added;
};

TEST(SetSettingInText, ReplacesTheValueTheRunWouldTakeOrAppendsAPair) {
  // The empty value: one block of zero bytes, enciphered.
  const std::string kEmptyHex = "6E3ACADC4B263CE6";
  ASSERT_EQ(Hex(""), kEmptyHex);
  const std::string net8 = "1;NET8;" + Hex("old") + "\n";
  const SetCase cases[] = {
      {"new file", "", "NET8", "nowhere", ";SYSTEM;\n1;NET8;" + Hex("nowhere") + "\n", 1, true},
      {"replace keeps every other byte",
       ";OTHER;\n5;DB_SYSTEM;" + Hex("db") + "\n;SYSTEM;\n" + net8 + ";SYSTEM;\n2;LOGIN;" +
           Hex("u") + "\n",
       "NET8", "nowhere",
       ";OTHER;\n5;DB_SYSTEM;" + Hex("db") + "\n;SYSTEM;\n1;NET8;" + Hex("nowhere") +
           "\n;SYSTEM;\n2;LOGIN;" + Hex("u") + "\n",
       1, false},
      {"replace in CRLF", ";SYSTEM;\r\n1;NET8;" + Hex("old") + "\r\n", "NET8", "x",
       ";SYSTEM;\r\n1;NET8;" + Hex("x") + "\r\n", 1, false},
      {"append in CRLF", ";SYSTEM;\r\n1;NET8;" + Hex("old") + "\r\n", "PASS", "pw",
       ";SYSTEM;\r\n1;NET8;" + Hex("old") + "\r\n;SYSTEM;\r\n2;PASS;" + Hex("pw") + "\r\n", 2,
       true},
      {"append after a last line without line feed", ";SYSTEM;\n1;NET8;" + Hex("old"), "PASS", "pw",
       ";SYSTEM;\n1;NET8;" + Hex("old") + "\n;SYSTEM;\n2;PASS;" + Hex("pw") + "\n", 2, true},
      {"replace on a last line without line feed ends it", ";SYSTEM;\n1;NET8;" + Hex("old"), "NET8",
       "new", ";SYSTEM;\n1;NET8;" + Hex("new") + "\n", 1, false},
      {"replace on a last CRLF line without line end ends it", ";SYSTEM;\r\n1;NET8;" + Hex("old"),
       "NET8", "new", ";SYSTEM;\r\n1;NET8;" + Hex("new") + "\r\n", 1, false},
      {"a trailing blank line stays last", ";SYSTEM;\n" + net8 + "\n", "PASS", "pw",
       ";SYSTEM;\n" + net8 + ";SYSTEM;\n2;PASS;" + Hex("pw") + "\n\n", 2, true},
      {"next number above the largest", ";A;\n7;X;\n;B;\n3;Y;\n", "PASS", "",
       ";A;\n7;X;\n;B;\n3;Y;\n;SYSTEM;\n8;PASS;" + kEmptyHex + "\n", 8, true},
      {"an empty value clears an old one", ";SYSTEM;\n" + net8, "NET8", "",
       ";SYSTEM;\n1;NET8;" + kEmptyHex + "\n", 1, false},
      {"longest value a line B of 399 characters holds", "", "LOGIN", std::string(192, 'L'),
       ";SYSTEM;\n1;LOGIN;" + Hex(std::string(192, 'L')) + "\n", 1, true},
      // The run takes a pair with number 0 for every key, so that pair is the
      // one whose value must change.
      {"pair with number 0", ";SYSTEM;\n0;NET8;" + Hex("old") + "\n", "LOGIN", "u",
       ";SYSTEM;\n0;NET8;" + Hex("u") + "\n", 0, false},
  };
  for (const auto& c : cases) {
    std::string text = c.before;
    SetOutcome outcome;
    std::string error;
    ASSERT_EQ(SetSettingInText(&text, c.key, c.value, &outcome, &error), 0) << c.name << error;
    EXPECT_EQ(text, c.after) << c.name;
    EXPECT_EQ(outcome.number, c.number) << c.name;
    EXPECT_EQ(outcome.added, c.added) << c.name;
  }
}

TEST(SetSettingInText, RefusesWhatTheFileCouldNotHoldAndLeavesTheTextAlone) {
  struct Case {
    std::string name, before, key, value;
  };
  const Case cases[] = {
      {"empty key", "", "", "v"},
      {"key with \";\"", "", "A;B", "v"},
      {"key with a line end", "", "A\n", "v"},
      {"value with a zero byte", "", "PASS", std::string("a\0b", 3)},
      {"lone last line would pair with the new one", ";SYSTEM;\n1;NET8;\n;SYSTEM;\n", "PASS", "v"},
  };
  for (const auto& c : cases) {
    std::string text = c.before;
    SetOutcome outcome;
    std::string error;
    EXPECT_EQ(SetSettingInText(&text, c.key, c.value, &outcome, &error), -1) << c.name;
    EXPECT_EQ(text, c.before) << c.name;
    EXPECT_NE(error, "") << c.name;
    EXPECT_EQ(error.find(c.value.empty() ? "\x01" : c.value), std::string::npos) << c.name;
  }
}

// How older installations read the settings file: text mode (a carriage
// return before a line feed dropped), line A in one read of 199 characters and
// line B in one of 399, each stopping after a line feed, fields found by the
// n-th ";" and cut the old way. Returns the value field of the first pair taken
// for `key` (section "", number 0), or "(none)".
std::string OldReaderValueField(std::string text, const std::string& key) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  std::size_t position = 0;
  auto read_line = [&](std::size_t size, std::string* line) {
    if (position >= text.size()) return false;
    const std::size_t line_feed = text.find('\n', position);
    const std::size_t end = line_feed == std::string::npos ? text.size() : line_feed + 1;
    *line = text.substr(position, std::min(end - position, size));
    position += line->size();
    return true;
  };
  std::string line_a;
  std::string line_b;
  while (read_line(199, &line_a) && read_line(399, &line_b)) {
    int p1 = FindNthChar(line_a, ';', 1);
    int p2 = FindNthChar(line_a, ';', 2);
    const std::string section = CopySubstring(line_a, p1 + 1, p2 - p1 - 1);
    p1 = FindNthChar(line_b, ';', 1);
    p2 = FindNthChar(line_b, ';', 2);
    const int number = std::atoi(CopySubstring(line_b, 0, p1).c_str());
    const std::string pair_key = CopySubstring(line_b, p1 + 1, p2 - p1 - 1);
    int count = 0;  // no ";": the rest of the line
    if (p2 >= 0) {
      const std::size_t line_feed = line_b.find('\n');
      count = line_feed == std::string::npos ? -1 : static_cast<int>(line_feed) - p2 - 1;
    }
    if (section.empty() || pair_key == key || number == 0) {
      return CopySubstring(line_b, p2 + 1, count);
    }
  }
  return "(none)";
}

// The value the older reader deciphers from a value field, or a mark when the
// field is no whole number of hexadecimal blocks (it would read as garbage).
std::string OldReaderValue(const std::string& text, const std::string& key) {
  const std::string field = OldReaderValueField(text, key);
  if (field == "(none)") return "";
  std::string value;
  if (field.empty() || DecryptHexValue(field, kSettingValueKey, &value) != 1) {
    return field.empty() ? "" : "(garbage)";
  }
  return value;
}

TEST(SetSettingInText, WritesFilesThatOlderReadersReadAlike) {
  const std::string net8 = ";SYSTEM;\n1;NET8;" + Hex("svc") + "\n";
  struct Case {
    std::string name, before, key, value;
  };
  const Case cases[] = {
      {"empty value in a new file", "", "PASS", ""},
      {"empty value replacing one", net8, "NET8", ""},
      {"empty value appended", net8, "PASS", ""},
      {"replace on a last line without line feed", ";SYSTEM;\n1;NET8;" + Hex("svc"), "NET8",
       "other"},
      {"replace on a last CRLF line without line end", ";SYSTEM;\r\n1;NET8;" + Hex("svc"), "NET8",
       "other"},
      {"append after a last line without line feed", ";SYSTEM;\n1;NET8;" + Hex("svc"), "PASS",
       "pw"},
      {"value of a whole block", net8, "LOGIN", "ABCDEFGH"},
      {"longest value", net8, "LOGIN", std::string(192, 'L')},
      {"line A of 198 characters", ";S;" + std::string(195, 'x') + "\n1;NET8;" + Hex("svc") + "\n",
       "NET8", "new"},
  };
  for (const auto& c : cases) {
    std::string text = c.before;
    SetOutcome outcome;
    std::string error;
    ASSERT_EQ(SetSettingInText(&text, c.key, c.value, &outcome, &error), 0) << c.name << error;
    EXPECT_TRUE(text.ends_with('\n')) << c.name;
    for (const std::string key : {"NET8", "LOGIN", "PASS", "DB_SYSTEM", c.key.c_str()}) {
      std::string value;
      LookUpSetting(text, "", key, 0, &value);
      EXPECT_EQ(OldReaderValue(text, key), value) << c.name << ", key " << key;
    }
  }
}

TEST(SetSettingInText, RefusesAPairWhoseLineBOlderReadersCannotReadInOnePiece) {
  // "1;" + key + ";" + 384 hexadecimal digits + the line feed: 399 characters
  // with a key of 11, 400 with one of 12.
  const std::string value(192, 'v');
  struct Case {
    std::string key;
    std::string line_end;
    bool written;
  };
  const Case cases[] = {
      {"KEY_OF_11CH", "\n", true},
      {"KEY_OF_12CHR", "\n", false},
      {"KEY_OF_11CH", "\r\n", true},
      {"KEY_OF_12CHR", "\r\n", false},
  };
  for (const auto& c : cases) {
    const std::string label = c.key + (c.line_end == "\n" ? " LF" : " CRLF");
    // Appending a pair and replacing a value.
    for (const std::string& before :
         {";SYSTEM;" + c.line_end + "5;NET8;" + Hex("s") + c.line_end,
          ";SYSTEM;" + c.line_end + "1;" + c.key + ";" + Hex("x") + c.line_end}) {
      std::string text = before;
      SetOutcome outcome;
      std::string error;
      EXPECT_EQ(SetSettingInText(&text, c.key, value, &outcome, &error), c.written ? 0 : -1)
          << label;
      if (c.written) {
        EXPECT_EQ(OldReaderValue(text, c.key), value) << label;
      } else {
        EXPECT_EQ(text, before) << label;
        EXPECT_NE(error.find("399"), std::string::npos) << label << ": " << error;
      }
    }
  }
}

TEST(ListSettings, ShowsEveryPairAndMasksThePassword) {
  const std::string text = ";SYSTEM;\n1;NET8;" + Hex("nowhere") + "\n;SYSTEM;\n2;LOGIN;" +
                           Hex("scott\tx") + "\n;SYSTEM;\n3;PASS;" + Hex("tiger") +
                           "\n;OTHER;\n4;DB_SYSTEM;0123\n";
  EXPECT_EQ(ListSettings(text),
            "1\tSYSTEM\tNET8\tnowhere\n"
            "2\tSYSTEM\tLOGIN\tscott\\tx\n"
            "3\tSYSTEM\tPASS\t********\n"
            "4\tOTHER\tDB_SYSTEM\t(invalid value)\n");
}

TEST(ListSettings, MasksAPairThatAnswersThePasswordLookup) {
  // Number 0: the run takes this pair for PASS too.
  const std::string text = ";SYSTEM;\n0;LOGIN;" + Hex("tiger") + "\n";
  EXPECT_EQ(ListSettings(text), "0\tSYSTEM\tLOGIN\t********\n");
}

}  // namespace
}  // namespace kelvador
