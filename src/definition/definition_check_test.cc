/*
 * Tests ListSections on section header texts and CheckDefinitionSection on single layout and
 * statement mistakes. Each CheckDefinitionSection case body is placed under a header [S] in a
 * ProfileText. The case must then yield exactly the one expected warning, or no finding at all.
 */
#include "definition/definition_check.h"

#include <gtest/gtest.h>

#include "definition/profile_text.h"

namespace kelvador {
namespace {

// A leading UTF-8 byte order mark and blanks around and inside the brackets are dropped. An
// unclosed header, a commented header and a bracketed value give no section. "[A]B]" gives "A]B",
// so the name ends at the last ']'.
TEST(ListSections, FollowsTheReadersHeaderRules) {
  const struct {
    const char* text;
    std::vector<std::string> sections;
  } cases[] = {
      {"", {}},
      {"[A]\nSQL001=x\n[b]\n", {"A", "b"}},
      {"\xEF\xBB\xBF[BOM]\r\n", {"BOM"}},
      {"  [ SPACED ]  \n", {"SPACED"}},
      {"[NOCLOSE\n;[COMMENT]\nkey=[VALUE]\n", {}},
      {"[A]B]\n", {"A]B"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ListSections(test.text), test.sections) << test.text;
  }
}

// The warnings name the key and say what the run does with it.
TEST(CheckDefinitionSection, NamesEachLayoutMistake) {
  const struct {
    const char* body;
    const char* terminal;
    // Only one line per case is checked, so every body is built to trigger at most one warning.
    const char* warning;  // the only finding; empty: none
  } cases[] = {
      {"SQL001=SELECT A\nFELD01=A\nFTYP01=CHAR\nFLEN01=3\n", "T", ""},
      {"SQL001=SELECT A\nFELD01=A\nFTYP01=CHARS\nFLEN01=3\n", "T",
       "FTYP01 is \"CHARS\", not exactly CHAR, DEC or TXT: column 1 is read as CHAR"},
      {"SQL001=SELECT A\nFELD01=A\nFTYP01=Dec\nFLEN01=3\n", "T",
       "FTYP01 is \"Dec\", not exactly CHAR, DEC or TXT: column 1 contributes nothing"},
      {"SQL001=SELECT A\nFELD01=A\nFTYP01=TXT\nFLEN01=x1\n", "T",
       "FLEN01 \"x1\" has no digits: column 1 contributes nothing"},
      {"SQL001=SELECT A\nFELD01=A\nFTYP01=TXT\nFLEN01=-\n", "T",
       "FLEN01 \"-\" has no digits: column 1 contributes nothing"},
      {"SQL001=SELECT A\nFELD01=A\nFTYP01=TXT\nFLEN01=-0\n", "T",
       "FLEN01 \"-0\" is 0: column 1 contributes nothing"},
      {"SQL001=SELECT A\nFELD01=A\nFTYP01=TXT\nFLEN01=12x\n", "T",
       "FLEN01 \"12x\" has characters after its digits: column 1 takes the width read"},
      {"SQL001=SELECT A\nFELD01=A\nFTYP01=TXT\n", "T",
       "FELD01 is set but FLEN01 is missing: column 1 contributes nothing"},
      {"SQL001=SELECT A\nFLEN07=3\n", "T", "FLEN07 is set but FELD07 is not: column 7 is not written"},
      {"SQL001=SELECT '$parm01'\n", "", "the statement uses $parm01 but the terminal name is empty"},
      {"SQL001=SELECT '$parm01'\n", "T", ""},
      {"SQL001=SELECT A\nSQL002=FROM B\nSQL004=WHERE 1\n", "T",
       "SQL004 follows the missing SQL003: the statement ends before it, so it and every line "
       "after it are never read"},
  };
  for (const auto& test : cases) {
    // "[S]\n" is put in front so each body forms section S.
    const ProfileText source(std::string("[S]\n") + test.body);
    const Findings findings = CheckDefinitionSection(source, "S", test.terminal);
    if (*test.warning == '\0') {
      // front() in the message is only reached when the check fails, and findings then has an
      // element.
      EXPECT_TRUE(findings.empty()) << test.body << findings.front().text;
      continue;
    }
    // The ASSERT ends the test when the count is wrong, so findings[0] is read only when there is
    // exactly one finding.
    ASSERT_EQ(findings.size(), 1u) << test.body;
    EXPECT_EQ(findings[0].severity, Severity::kWarning);
    EXPECT_EQ(findings[0].text, test.warning) << test.body;
  }
}

}  // namespace
}  // namespace kelvador
