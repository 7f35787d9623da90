/*
 * Exercises the settings-file parser with table-driven cases. LookUpSetting runs against in-memory
 * texts whose values come from Hex, which the lookup deciphers back to Hex's argument. Further
 * cases cover the 199-character boundary of line A with LF and CRLF line ends, the FindNthChar and
 * CopySubstring helpers, and ReadSystemSetting against a temporary file with standard output
 * captured. Every row carries a name or label that is streamed into failure messages, so a failing
 * row can be told apart.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/hex_for_tests.h"
#include "settings/value_cipher.h"

namespace kelvador {
namespace {

// Lower-cases the hexadecimal text to show the decipherer accepts either case; the unsigned char
// cast keeps tolower defined for bytes above 127.
std::string LowerHex(const std::string& value) {
  std::string hex = Hex(value);
  for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return hex;
}

// One lookup row: the text, the section, key and number sought, and the expected result code and
// deciphered value.
struct LookUpCase {
  std::string name;
  std::string text;
  std::string section, key;
  int number;
  int result;
  std::string value;
};

// Worked example for the 32-bit row: 4294967296 is held rather than wrapped, so it is not 0; its
// section "S" is not empty and its key NET8 is not PASS, so the lookup moves on and returns PASS's
// "pw". In the empty-field row, line A ";;" has its semicolons at 0 and 1, giving a count of 0, so
// the section is the rest of the line, ";\n".
TEST(LookUpSetting, TakesTheFirstPairMatchingSectionKeyOrNumber) {
  const std::string three_pairs = ";SYSTEM;\n1;NET8;" + Hex("svc") + "\n;SYSTEM;\n2;LOGIN;" +
                                  Hex("user") + "\n;SYSTEM;\n3;PASS;" + Hex("pw") + "\n";
  // In the over-199 row, ";S;" plus 200 x fills a 199-character read, so "xxxx\n" becomes line B.
  // It has no ";", which gives number 0, an empty key and the value "xxxx". That pair answers a
  // number-0 lookup, and its value is no valid hexadecimal text.
  const LookUpCase cases[] = {
      {"by key", three_pairs, "", "PASS", 0, kSettingFound, "pw"},
      {"by section", three_pairs, "SYSTEM", "", -1, kSettingFound, "svc"},
      {"by number", three_pairs, "", "", 2, kSettingFound, "user"},
      {"no match", three_pairs, "", "DB_SYSTEM", 0, kSettingNotFound, ""},
      {"case counts", three_pairs, "", "pass", 0, kSettingNotFound, ""},
      {"first of two wins",
       ";S;\n1;LOGIN;" + Hex("first") + "\n;S;\n2;LOGIN;" + Hex("second") + "\n", "", "LOGIN", 0,
       kSettingFound, "first"},
      {"line A without \";\" has an empty section",
       "no fields\n1;NET8;" + Hex("svc") + "\n" + three_pairs, "", "PASS", 0, kSettingFound, "svc"},
      {"line A with one \";\" has an empty section",
       "only;one\n1;NET8;" + Hex("svc") + "\n" + three_pairs, "", "PASS", 0, kSettingFound, "svc"},
      {"number 0 answers every lookup with 0", ";S;\n0;NET8;" + Hex("svc") + "\n" + three_pairs, "",
       "PASS", 0, kSettingFound, "svc"},
      {"a number without digits is 0", ";S;\nx;NET8;" + Hex("svc") + "\n" + three_pairs, "", "PASS",
       0, kSettingFound, "svc"},
      {"a number beyond 32 bits is held, not wrapped to 0",
       ";S;\n4294967296;NET8;" + Hex("svc") + "\n" + three_pairs, "", "PASS", 0, kSettingFound,
       "pw"},
      {"line B without \";\": number 0, empty key, the whole line as value",
       ";S;\n" + Hex("whole") + "\n", "", "LOGIN", 0, kSettingFound, "whole"},
      {"empty field between two \";\" gives the rest of the line", ";;\n1;K;" + Hex("v") + "\n",
       ";\n", "", -1, kSettingFound, "v"},
      {"CR before LF is dropped",
       ";S;\r\n1;NET8;" + Hex("svc") + "\r\n;S;\r\n2;PASS;" + Hex("pw") + "\r\n", "", "PASS", 0,
       kSettingFound, "pw"},
      {"last line B without a line feed keeps its value", ";S;\n1;PASS;" + Hex("pw"), "", "PASS", 0,
       kSettingFound, "pw"},
      {"lower-case hexadecimal", ";S;\n1;PASS;" + LowerHex("pw") + "\n", "", "PASS", 0,
       kSettingFound, "pw"},
      {"empty value", ";S;\n1;PASS;\n", "", "PASS", 0, kSettingFound, ""},
      {"empty value on a last line without line feed", ";S;\n1;PASS;", "", "PASS", 0, kSettingFound,
       ""},
      {"value with a wrong character", ";S;\n1;PASS;" + Hex("pw").substr(1) + "Z\n", "", "PASS", 0,
       kSettingInvalid, ""},
      {"value not a whole number of blocks", ";S;\n1;PASS;" + Hex("pw") + "00\n", "", "PASS", 0,
       kSettingInvalid, ""},
      {"a lone last line is no pair", three_pairs + ";S;\n", "", "DB_SYSTEM", 0, kSettingNotFound,
       ""},
      {"value longer than the old line reads stays whole, later pairs stay paired",
       ";S;\n1;LOGIN;" + Hex(std::string(300, 'L')) + "\n;S;\n2;PASS;" + Hex("pw") + "\n", "",
       "PASS", 0, kSettingFound, "pw"},
      {"long value read whole", ";S;\n1;LOGIN;" + Hex(std::string(300, 'L')) + "\n", "", "LOGIN", 0,
       kSettingFound, std::string(300, 'L')},
      {"line A longer than 199 characters continues as line B",
       ";S;" + std::string(200, 'x') + "\n1;NET8;" + Hex("svc") + "\n", "", "NET8", 0,
       kSettingInvalid, ""},
      {"empty text", "", "", "", 0, kSettingNotFound, ""},
  };
  // Each lookup starts from "stale", so every row also checks that LookUpSetting clears the output
  // whatever it returns.
  for (const auto& c : cases) {
    std::string value = "stale";
    EXPECT_EQ(LookUpSetting(c.text, c.section, c.key, c.number, &value), c.result) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

// Line A is one read of at most 199 characters: its line end belongs to it
// when it fits, and otherwise becomes line B, a pair with number 0 and an
// empty value that answers every lookup.
TEST(LookUpSetting, LineAOfUpTo199CharactersIncludingItsLineFeedIsReadInOnePiece) {
  // With LF, a 198-character line plus its line feed is exactly 199 and is read whole. At 199
  // characters the line feed is left over and becomes an empty line B. With CRLF, the carriage
  // return is dropped before it is counted, so the limits are the same.
  struct Case {
    std::size_t length;  // of line A without its line end
    std::string line_end;
    std::string net8;
  };
  const Case cases[] = {
      {197, "\n", "svc"},   {198, "\n", "svc"},   {199, "\n", ""},
      {197, "\r\n", "svc"}, {198, "\r\n", "svc"}, {199, "\r\n", ""},
  };
  for (const auto& c : cases) {
    const std::string& end = c.line_end;
    const std::string text = ";S;" + std::string(c.length - 3, 'x') + end + "1;NET8;" + Hex("svc") +
                             end + ";S;" + end + "2;PASS;" + Hex("pw") + end;
    const std::string label = std::to_string(c.length) + (end == "\n" ? " LF" : " CRLF");
    std::string value;
    EXPECT_EQ(LookUpSetting(text, "", "NET8", 0, &value), kSettingFound) << label;
    EXPECT_EQ(value, c.net8) << label;
    // When the leftover line feed forms a number-0 pair with an empty value, that pair comes first
    // and also answers the PASS lookup, so PASS reads as empty too.
    const std::string pass = c.net8.empty() ? "" : "pw";
    EXPECT_EQ(LookUpSetting(text, "", "PASS", 0, &value), kSettingFound) << label;
    EXPECT_EQ(value, pass) << label;
  }
}

TEST(FindNthChar, FindsTheNthOrTheLastOccurrence) {
  struct Case {
    std::string text;
    int n;
    int want;
  };
  // The row ";" with n 2 shows the fallback: fewer than n occurrences give the position of the
  // last one, here 0.
  const Case cases[] = {
      {"a;b;c", 1, 1}, {"a;b;c", 2, 3}, {"a;b;c", 3, 3}, {"abc", 1, -1}, {"", 1, -1}, {";", 2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindNthChar(c.text, ';', c.n), c.want) << c.text << " n=" << c.n;
  }
}

TEST(CopySubstring, CopiesCountCharactersTheRestOrNothing) {
  struct Case {
    std::string source;
    int start, count;
    std::string want;
  };
  // Start 6 equals the length and gives the empty text; start 4 with count 9 is cut at the end,
  // giving "ef".
  const Case cases[] = {
      {"abcdef", 1, 3, "bcd"}, {"abcdef", 2, 0, "cdef"},
      {"abcdef", 2, -1, ""},   {"abcdef", 4, 9, "ef"},  // never beyond the end
      {"abcdef", 6, 1, ""},    {"abcdef", -1, 2, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CopySubstring(c.source, c.start, c.count), c.want)
        << c.source << " " << c.start << " " << c.count;
  }
}

class ReadSystemSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test's name are part of the name, so different tests and seeds use
    // different files; TearDown removes the file.
    path_ =
        (std::filesystem::temp_directory_path() /
         ("kelvador-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
          "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
            .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }
  // Written in binary so the line ends reach the file exactly as the test wrote them.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  // Looks up by key alone (empty section, number 0), capturing whatever ReadSystemSetting prints
  // to standard output.
  std::string Read(const std::string& key, std::string* output) {
    ::testing::internal::CaptureStdout();
    std::string value = ReadSystemSetting("", key, 0, path_);
    *output = ::testing::internal::GetCapturedStdout();
    return value;
  }
  std::string path_;
};

TEST_F(ReadSystemSettingTest, NamesTheKeyOfAnInvalidValueButNeverTheValue) {
  // Sixteen hexadecimal digits followed by "X": the LOGIN value cannot be deciphered, and the
  // printed message must name the key without the value.
  const std::string bad = "0123456789ABCDEFX";
  Write(";S;\n1;LOGIN;" + bad + "\n;S;\n2;PASS;" + Hex("pw") + "\n");
  std::string output;
  EXPECT_EQ(Read("LOGIN", &output), "");
  EXPECT_EQ(output, "Ungueltiger Wert fuer LOGIN in Einstellungsdatei\n");
  EXPECT_EQ(Read("PASS", &output), "pw");
  EXPECT_EQ(output, "");
}

// With no file written, the read fails and ReadSystemSetting returns before any message could be
// printed.
TEST_F(ReadSystemSettingTest, MissingFileGivesTheEmptyValueSilently) {
  std::string output;
  EXPECT_EQ(Read("PASS", &output), "");
  EXPECT_EQ(output, "");
}

}  // namespace
}  // namespace kelvador
