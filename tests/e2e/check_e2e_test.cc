// kelvador-check over good and broken sections on every database route, and
// over broken settings: what it prints and the exit status of its worst finding.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kelvador/version.h"
#include "support/installation.h"
#include "support/routes.h"

namespace kelvador::testing {
namespace {

const char kScript[] = R"sql(
CREATE TABLE ITEMS (ID INTEGER, NAME VARCHAR(20), AMOUNT INTEGER, TERM VARCHAR(10),
  NOTE VARCHAR(40), REMARK TEXT);
INSERT INTO ITEMS VALUES (1, 'Alpha', 5, 'T1', 'n1', 'r1'), (2, 'Beta', 7, 'T2', 'n2', 'r2');
)sql";

const char kLayout[] = "FELD01=NAME\nFTYP01=CHAR\nFLEN01=8\nFELD02=AMOUNT\nFTYP02=DEC\nFLEN02=5\n";
const char kQuery[] = "SQL001=SELECT NAME, AMOUNT FROM ITEMS\nSQL002=WHERE TERM = '$parm01'\n";

std::string ThirtyOneItems() {
  std::string items = "SQL001=SELECT ID";
  for (int i = 2; i <= 31; ++i) items += ", ID";
  return items + " FROM ITEMS\n";
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

struct SectionCase {
  std::string section;
  std::string body;  // the section's lines
  std::string terminal;
  int exit_status;
  std::vector<std::string> out;  // each must appear on standard output
  // Each must appear on standard output in any letter case: the select list
  // as described, whose names and types each database spells its own way.
  std::vector<std::string> items = {};
  // What only this route says, on standard output.
  std::map<std::string, std::string> on_route = {};
};

std::vector<SectionCase> SectionCases() {
  return {
      {"GOOD",
       std::string(kQuery) + kLayout,
       "T1",
       0,
       {"section:          [GOOD]\n", "  SELECT NAME, AMOUNT FROM ITEMS WHERE TERM = 'T1' \n",
        "       1  NAME                  CHAR        8       0\n",
        "       2  AMOUNT                DEC         5       8\n", "  record length 13\n",
        "database:         connected read-only to ",
        "  the statement was described without running it; its select list has 2 items\n",
        "select list:\n", "  PASS       ********\n"},
       {"     1  name                  ", "  20 characters, up to 80 bytes\n", "     2  amount  "},
       {{"postgresql",
         "     1  name                  character varying(20)     20 characters, up to 80 bytes\n"
         "     2  amount                integer                   11 bytes\n"
         "findings:\n"
         "  note: the client encoding is UTF8, up to 4 bytes a character\n"},
        {"sqlite",
         "     1  NAME                  VARCHAR(20)               20 characters, up to 80 bytes\n"
         "     2  AMOUNT                INTEGER                   no declared size\n"
         "findings:\n"
         "  note: no declared size, so only the rows tell whether a text is over 100 bytes: "
         "item 2 (AMOUNT, INTEGER)\n"
         "  note: the client encoding is UTF-8, up to 4 bytes a character\n"}}},
      {"WIDEITEM",
       "SQL001=SELECT NOTE FROM ITEMS\nFELD01=NOTE\nFTYP01=CHAR\nFLEN01=40\n",
       "",
       1,
       {"  warning: item 1 (", " can be up to 160 bytes in ",
        ", over the 100 an item may have: a row with a longer one is refused (status -1406)\n"},
       {"  40 characters, up to 160 bytes\n"},
       {{"postgresql",
         "  warning: item 1 (note, character varying(40)) can be up to 160 bytes in UTF8, over "
         "the 100 an item may have: a row with a longer one is refused (status -1406)\n"}}},
      {"UNSIZED",
       "SQL001=SELECT REMARK FROM ITEMS\nFELD01=REMARK\nFTYP01=CHAR\nFLEN01=40\n",
       "",
       0,
       {"  note: no declared size, so only the rows tell whether a text is over 100 bytes: "
        "item 1 ("},
       {"     1  remark                text                      no declared size\n"}},
      {"CHANGINGCTE",
       "SQL001=WITH GONE AS (DELETE FROM ITEMS RETURNING NAME) SELECT NAME FROM GONE\n" +
           std::string("FELD01=NAME\nFTYP01=CHAR\nFLEN01=8\n"),
       "",
       2,
       {"  error: the query could not be opened: status "},
       {},
       {{"postgresql",
         "  error: the query could not be opened: status -1003 (the statement is not a query); "
         "it does not only read\n"},
        {"odbc-postgresql",
         "  error: the query could not be opened: status -1003 (the statement is not a query); "
         "it does not only read\n"},
        {"sqlite",
         "  error: the query could not be opened: status -900 (SQL error); near \"DELETE\": "
         "syntax error\n"}}},
      {"LOWERTYPE",
       std::string(kQuery) + "FELD01=NAME\nFTYP01=char\nFLEN01=8\n",
       "T1",
       1,
       {"  warning: FTYP01 is \"char\", not exactly CHAR, DEC or TXT: column 1 contributes "
        "nothing\n",
        "(contributes nothing)", "  record length 0\n"}},
      {"NODIGITS",
       std::string(kQuery) + "FELD01=NAME\nFTYP01=CHAR\nFLEN01=abc\n",
       "T1",
       1,
       {"  warning: FLEN01 \"abc\" has no digits"}},
      {"ZEROWIDTH",
       std::string(kQuery) + "FELD01=NAME\nFTYP01=CHAR\nFLEN01=0\n",
       "T1",
       1,
       {"  warning: FLEN01 \"0\" is 0"}},
      {"NEGATIVE",
       std::string(kQuery) + "FELD01=NAME\nFTYP01=CHAR\nFLEN01=-5\n",
       "T1",
       1,
       {"  warning: FLEN01 \"-5\" is negative"}},
      {"WIDE",
       std::string(kQuery) + "FELD01=NAME\nFTYP01=CHAR\nFLEN01=1000\n",
       "T1",
       1,
       {"  warning: FLEN01 \"1000\" is over 3 characters long"}},
      {"NOTYPE",
       std::string(kQuery) + "FELD01=NAME\nFLEN01=8\n",
       "T1",
       1,
       {"  warning: FELD01 is set but FTYP01 is missing"}},
      {"NONAME",
       std::string(kQuery) + kLayout + "FTYP05=CHAR\n",
       "T1",
       1,
       {"  warning: FTYP05 is set but FELD05 is not"}},
      {"GAP",
       "SQL001=SELECT NAME, AMOUNT FROM ITEMS\nSQL003=WHERE TERM = 'T1'\n" + std::string(kLayout),
       "T1",
       1,
       {"  warning: SQL003 follows the missing SQL002"}},
      {"NOTERMINAL",
       std::string(kQuery) + kLayout,
       "",
       1,
       {"  warning: the statement uses $parm01 but the terminal name is empty\n"}},
      {"BEYOND",
       std::string(kQuery) + kLayout + "FELD03=X\nFTYP03=CHAR\nFLEN03=2\n",
       "T1",
       1,
       {"  warning: FELD03 is beyond the select list of 2 items"}},
      {"LONGLINE",
       "SQL001=SELECT NAME, AMOUNT FROM ITEMS WHERE " + std::string(160, ' ') +
           "TERM = '$parm01'\n" + kLayout,
       "T1",
       2,
       {"  warning: SQL001 is 213 characters long; only the first 199 are read\n",
        "  error: the query could not be opened: status"}},
      {"NOSQL",
       kLayout,
       "T1",
       2,
       {"  error: section [NOSQL] of ./KELVADOR.TEST.INI has no statement line SQL001\n"}},
      {"NOTAQUERY",
       "SQL001=DELETE FROM ITEMS\n" + std::string(kLayout),
       "T1",
       2,
       {"  error: the query could not be opened: status -1003 (the statement is not a query); it "
        "returns no rows\n"}},
      {"TOOMANY",
       ThirtyOneItems() + kLayout,
       "T1",
       2,
       {"  error: the query could not be opened: status -1007 (more than 30 select-list "
        "items)"}},
      {"NOTABLE",
       "SQL001=SELECT NAME, AMOUNT FROM NOPE\n" + std::string(kLayout),
       "T1",
       2,
       {"  error: the query could not be opened: status -942 (table or view does not exist)"}},
  };
}

class Check : public ::testing::TestWithParam<std::string> {};

TEST_P(Check, ReportsEachSectionsFindingsWithTheWorstAsExitStatus) {
  const std::vector<SectionCase> cases = SectionCases();
  std::string definition;
  for (const SectionCase& test : cases) definition += "[" + test.section + "]\n" + test.body;
  for (const SectionCase& test : cases) {
    SCOPED_TRACE(test.section);
    Installation installation;
    const std::unique_ptr<Route> route = MakeRoute(GetParam());
    const std::string unavailable = route->Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    const auto environment = route->Prepare(installation, kScript);
    WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), definition);
    std::vector<std::string> arguments = {test.section};
    if (!test.terminal.empty()) arguments.push_back(test.terminal);
    const ProcessResult result =
        RunProgram(BuiltProgram("kelvador-check"), arguments, installation.work(), "", environment);
    EXPECT_EQ(result.exit_status, test.exit_status) << result.out << result.err;
    std::vector<std::string> expected_out = test.out;
    if (const auto it = test.on_route.find(GetParam()); it != test.on_route.end()) {
      expected_out.push_back(it->second);
    }
    for (const std::string& expected : expected_out) {
      EXPECT_NE(result.out.find(expected), std::string::npos)
          << "expected: " << expected << "\noutput:\n"
          << result.out;
    }
    const std::string out_lower = Lower(result.out);
    for (const std::string& expected : test.items) {
      EXPECT_NE(out_lower.find(Lower(expected)), std::string::npos)
          << "expected in any case: " << expected << "\noutput:\n"
          << result.out;
    }
    // Nothing was changed or fetched: the rows are all still there.
    EXPECT_EQ(route->QueryScalar("SELECT COUNT(*) FROM ITEMS"), "2");
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, Check, ::testing::ValuesIn(RouteNames()),
                         RouteTestName);

struct InstallationCase {
  std::string name;
  std::function<void(Installation&)> change;
  std::string cwd;  // relative to the root; empty: work/app
  std::vector<std::string> arguments;
  int exit_status;
  std::vector<std::string> out;
};

TEST(CheckInstallation, ReportsBrokenSettingsAndDefinitionFiles) {
  const std::vector<InstallationCase> cases = {
      {"wrong working folder",
       nullptr,
       "work",
       {"GOOD", "T1"},
       2,
       {"  error: cannot read the settings file ../../Files/Vantorium.Ini (from the working "
        "folder ",
        "/work): No such file or directory\n"}},
      {"NET8 over 41 characters",
       [](Installation& i) { i.SetSetting("NET8", "sqlite:../../Files/" + std::string(30, 'x')); },
       "",
       {"GOOD", "T1"},
       2,
       {"  error: NET8 in ../../Files/Vantorium.Ini is 49 characters long"}},
      {"NET8 empty",
       [](Installation& i) { i.SetSetting("NET8", ""); },
       "",
       {"GOOD", "T1"},
       2,
       {"  NET8       (empty)\n", "  error: NET8 in ../../Files/Vantorium.Ini is empty\n"}},
      {"connect fails",
       [](Installation& i) { i.SetSetting("NET8", "sqlite:../../Files/none.db"); },
       "",
       {"GOOD", "T1"},
       2,
       {"  error: cannot connect to sqlite:../../Files/none.db: status -12154 (database or "
        "service not found)"}},
      {"definition file missing",
       [](Installation& i) { i.SetSetting("DB_SYSTEM", "NONE"); },
       "",
       {"GOOD", "T1"},
       2,
       {"  error: cannot read the definition file ./KELVADOR.NONE.INI: No such file or "
        "directory\n"}},
      {"section missing",
       nullptr,
       "",
       {"GOD", "T1"},
       2,
       {"sections held:\n  [GOOD]\n  [Other]\n",
        "  error: the definition file ./KELVADOR.TEST.INI has no section [GOD]; it holds GOOD, "
        "Other\n"}},
      {"password inside NET8",
       [](Installation& i) { i.SetSetting("NET8", "postgres://u:Pw-77@127.0.0.1:1/d"); },
       "",
       {"GOOD", "T1"},
       2,
       {"  NET8       postgres://u:********@127.0.0.1:1/d\n"}},
      {"help", nullptr, "", {"--help"}, 0, {"usage: kelvador-check SECTION [TERMINAL]\n"}},
      {"version", nullptr, "", {"--version"}, 0, {std::string("kelvador-check ") + KELVADOR_VERSION + "\n"}},
      {"no section", nullptr, "", {}, 2, {}},
      {"unsafe terminal name", nullptr, "", {"GOOD", "T1' OR '1'='1"}, 2, {}},
  };
  for (const InstallationCase& test : cases) {
    SCOPED_TRACE(test.name);
    Installation installation;
    MakeRoute("sqlite")->Prepare(installation, kScript);
    WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"),
                   "[GOOD]\n" + std::string(kQuery) + kLayout + "[Other]\n");
    if (test.change) test.change(installation);
    const std::string cwd =
        test.cwd.empty() ? installation.work() : installation.root() + "/" + test.cwd;
    const ProcessResult result = RunProgram(BuiltProgram("kelvador-check"), test.arguments, cwd);
    EXPECT_EQ(result.exit_status, test.exit_status) << result.out << result.err;
    for (const std::string& expected : test.out) {
      EXPECT_NE(result.out.find(expected), std::string::npos)
          << "expected: " << expected << "\noutput:\n"
          << result.out;
    }
    EXPECT_EQ(result.out.find("Pw-77"), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace kelvador::testing
