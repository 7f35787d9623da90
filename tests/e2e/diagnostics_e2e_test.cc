// What kelvador tells on standard error when an installation is set up wrong,
// with standard output and the exit status exactly as without the lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/installation.h"
#include "support/routes.h"

namespace kelvador::testing {
namespace {

// Row 4 holds the smallest 64-bit integer, so abs(N) overflows there. The fetch cases expect
// failure after 2 rows because the T1 rows come as IDs 1, 2, 4 and 5.
const char kScript[] = R"sql(
CREATE TABLE NUMS (ID INTEGER, N INTEGER, NAME VARCHAR(10), TERM VARCHAR(10));
INSERT INTO NUMS VALUES (1, 10, 'a', 'T1'), (2, -20, 'b', 'T1'), (3, 30, 'c', 'T2'),
                        (4, -9223372036854775807 - 1, 'd', 'T1'), (5, 50, 'e', 'T1');
)sql";

// Column layout used by most sections: N as a 4-wide DEC field and NAME as a 2-wide CHAR field. It
// is appended after a section's statement lines.
const char kLayout[] = "FELD01=N\nFTYP01=DEC\nFLEN01=4\nFELD02=NAME\nFTYP02=CHAR\nFLEN02=2\n";

// Builds one definition section. The body must end in a newline so that whatever is appended next,
// such as kLayout, starts on its own line.
std::string Section(const std::string& name, const std::string& body) {
  return "[" + name + "]\n" + body;
}

// A statement line of exactly `length` characters whose end is cut off.
std::string LongLine(std::size_t length) {
  // The base statement is 47 characters. For length 210 the padding is 210 - 47 - 9 = 154 spaces,
  // and the 9-character tail starts at character 202. Read whole, "ID = 1 OR ID = 2 AND 1 = 0"
  // matches only ID 1. Cut before the tail, it matches IDs 1 and 2, which are the 2 records the
  // long-line case expects. Length must be at least 56 for the subtraction to stay positive.
  std::string line = "SELECT N, NAME FROM NUMS WHERE ID = 1 OR ID = 2";
  line += std::string(length - line.size() - 9, ' ');
  line += "AND 1 = 0";
  // The "SQL001=" key is outside the counted length, so the diagnostic reports 210 characters for
  // the value alone.
  return "SQL001=" + line + "\n";
}

// One misconfigured run: the definition file to write, an optional edit to the prepared
// installation, the arguments, and what must come back.
struct Misconfiguration {
  std::string name;
  std::string definition;                     // the file KELVADOR.TEST.INI
  std::function<void(Installation&)> change;  // after the route is prepared
  std::vector<std::string> arguments;
  std::string out;  // standard output, exactly
  // Failed opens, fetches and connects still expect 0. Only problems with the definition file
  // expect 3.
  int exit_status = 0;
  std::vector<std::string> err;  // each must appear in one stderr line
};

// Overwrites the value after ";key;" by replacing the run of upper-case hexadecimal digits found
// there. With no such digits the new value is inserted in front of whatever follows. With digits
// up to the end of the file, value_end is npos and the whole rest is replaced. ASSERT_NE ends only
// this helper when the key is missing, and the calling test goes on with the file unchanged.
void SetSettingsValue(Installation& installation, const std::string& key,
                      const std::string& value) {
  std::string text = ReadWholeFile(installation.settings_file());
  const std::string field = ";" + key + ";";
  const std::size_t start = text.find(field);
  ASSERT_NE(start, std::string::npos) << key;
  const std::size_t value_start = start + field.size();
  const std::size_t value_end = text.find_first_not_of("0123456789ABCDEF", value_start);
  text.replace(value_start, value_end - value_start, value);
  WriteWholeFile(installation.settings_file(), text);
}

// ok is a valid section selecting the single row with ID 1. Cases that keep it break the
// installation or the arguments instead of the definition.
std::vector<Misconfiguration> Cases() {
  const std::string ok = Section("OK", "SQL001=SELECT N, NAME FROM NUMS WHERE ID = 1\n") + kLayout;
  return {
      {"settings file is a folder",
       ok,
       [](Installation& i) {
         // Puts an empty folder at the settings file's path so reading it fails with "Is a
         // directory". This case passes /D as a fifth argument, so its stdout is not compared
         // exactly.
         std::filesystem::remove(i.settings_file());
         std::filesystem::create_directory(i.settings_file());
       },
       {"OK", "T1", "out.txt", "1", "/D"},
       "dbConnect_Status: -12154\n",
       0,
       {"cannot read the settings file ../../Files/Vantorium.Ini (from the working folder ",
        "): Is a directory"}},
      {"misspelt section",
       ok,
       nullptr,
       {"OKK", "T1", "out.txt", "1"},
       "",
       3,
       {"the definition file ./KELVADOR.TEST.INI has no section [OKK]; it holds OK"}},
      {"wrong DB_SYSTEM",
       ok,
       [](Installation& i) { i.SetSetting("DB_SYSTEM", "TSET"); },
       {"OK", "T1", "out.txt", "1"},
       "",
       3,
       {"cannot read the definition file ./KELVADOR.TSET.INI: No such file or directory"}},
      {"definition file saved as UTF-16",
       std::string("\xFF\xFE[\0O\0K\0]\0\n\0", 12),
       nullptr,
       {"OK", "T1", "out.txt", "1"},
       "",
       3,
       {"the definition file ./KELVADOR.TEST.INI looks like UTF-16 text"}},
      {"section without SQL001",
       Section("OK", "SQL002=SELECT N FROM NUMS\n") + kLayout,
       nullptr,
       {"OK", "T1", "out.txt", "1"},
       "",
       3,
       {"section [OK] of ./KELVADOR.TEST.INI has no statement line SQL001"}},
      {"missing table",
       Section("OK", "SQL001=SELECT N, NAME FROM NOPE\n") + kLayout,
       nullptr,
       {"OK", "T1", "out.txt", "1"},
       "OpenQuery_Status: -942\n0 Saetze kopiert in Datei out.txt \n",
       0,
       {"the query of section [OK] could not be opened: status -942 (table or view does not "
        "exist)"}},
      {"syntax error",
       Section("OK", "SQL001=SELECT N, NAME FORM NUMS\n") + kLayout,
       nullptr,
       {"OK", "T1", "out.txt", "1"},
       "OpenQuery_Status: -900\n0 Saetze kopiert in Datei out.txt \n",
       0,
       {"the query of section [OK] could not be opened: status -900 (SQL error)"}},
      {"FTYP in lower case",
       Section("OK",
               "SQL001=SELECT N, NAME FROM NUMS WHERE ID = 1\n"
               "FELD01=N\nFTYP01=dec\nFLEN01=4\nFELD02=NAME\nFTYP02=CHAR\nFLEN02=2\n"),
       nullptr,
       {"OK", "T1", "out.txt", "1"},
       "1 Saetze kopiert in Datei out.txt \n",
       0,
       {"FTYP01 is \"dec\", not exactly CHAR, DEC or TXT: column 1 contributes nothing"}},
      {"FLEN without digits",
       Section("OK",
               "SQL001=SELECT N, NAME FROM NUMS WHERE ID = 1\n"
               "FELD01=N\nFTYP01=DEC\nFLEN01=4\nFELD02=NAME\nFTYP02=CHAR\nFLEN02=abc\n"),
       nullptr,
       {"OK", "T1", "out.txt", "1"},
       "1 Saetze kopiert in Datei out.txt \n",
       0,
       {"FLEN02 \"abc\" has no digits: column 2 contributes nothing"}},
      {"column beyond the select list",
       Section("OK", "SQL001=SELECT N, NAME FROM NUMS WHERE ID = 1\n") + kLayout +
           "FELD03=X\nFTYP03=CHAR\nFLEN03=2\n",
       nullptr,
       {"OK", "T1", "out.txt", "1"},
       "1 Saetze kopiert in Datei out.txt \n",
       0,
       {"FELD03 is beyond the select list of 2 items: column 3 is blank in every record"}},
      {"gap among the statement lines",
       Section("OK", "SQL001=SELECT N, NAME FROM NUMS\nSQL003=WHERE ID = 1\n") + kLayout,
       nullptr,
       {"OK", "T1", "out.txt", "1"},
       "5 Saetze kopiert in Datei out.txt \n",
       0,
       {"SQL003 follows the missing SQL002: the statement ends before it, so it and every line "
        "after it are never read"}},
      {"statement line over 199 characters",
       Section("OK", LongLine(210)) + kLayout,
       nullptr,
       {"OK", "T1", "out.txt", "1"},
       "2 Saetze kopiert in Datei out.txt \n",
       0,
       {"SQL001 is 210 characters long; only the first 199 are read"}},
      {"invalid settings value",
       ok,
       [](Installation& i) { SetSettingsValue(i, "LOGIN", "XYZ"); },
       {"OK", "T1", "out.txt", "1"},
       "Ungueltiger Wert fuer LOGIN in Einstellungsdatei\n1 Saetze kopiert in Datei out.txt \n",
       0,
       {"the settings value LOGIN in ../../Files/Vantorium.Ini is no valid enciphered text"}},
      {"NET8 over 41 characters",
       ok,
       [](Installation& i) { i.SetSetting("NET8", "sqlite:../../Files/" + std::string(30, 'x')); },
       {"OK", "T1", "out.txt", "1"},
       "dbConnect_Status: -12154\n",
       0,
       {"NET8 in ../../Files/Vantorium.Ini is 49 characters long; at most 41 are allowed"}},
      {"NET8 missing",
       ok,
       [](Installation& i) {
         // Renames the key instead of deleting the line. "1;NET8;" becomes "1;NETX;", the same 7
         // characters, so the rest of the file keeps its layout and only the lookup of NET8 fails.
         std::string text = ReadWholeFile(i.settings_file());
         const std::size_t at = text.find("1;NET8;");
         ASSERT_NE(at, std::string::npos);
         text.replace(at, 7, "1;NETX;");
         WriteWholeFile(i.settings_file(), text);
       },
       {"OK", "T1", "out.txt", "1"},
       "dbConnect_Status: -12154\n",
       0,
       {"the settings file ../../Files/Vantorium.Ini holds no NET8"}},
      {"missing database file",
       ok,
       [](Installation& i) { i.SetSetting("NET8", "sqlite:../../Files/none.db"); },
       {"OK", "T1", "out.txt", "1"},
       "dbConnect_Status: -12154\n",
       0,
       {"cannot connect to sqlite:../../Files/none.db as kelvador: status -12154 (database or "
        "service not found)"}},
      {"target folder missing",
       ok,
       nullptr,
       {"OK", "T1", "none/out.txt", "1"},
       "Ausgabedatei konnte nicht geoeffnet \n0 Saetze kopiert in Datei none/out.txt \n",
       0,
       {"the download file was not written: cannot open none/out.txt: No such file or directory"}},
      {"fetch error after three rows",
       Section("OK", "SQL001=SELECT abs(N), NAME FROM NUMS WHERE TERM = '$parm01'\n") + kLayout,
       nullptr,
       {"OK", "T1", "out.txt", "1"},
       "Fehler Lesen in Leseschleife -9002 Saetze kopiert in Datei out.txt \n",
       0,
       {"fetching rows failed after 2 rows: status -900 (SQL error)"}},
  };
}

// Each case gets a fresh installation on the sqlite route. The definition is written before change
// runs, so a change sees both the route's settings and the definition.
TEST(Diagnostics, EachMisconfigurationIsNamedOnStandardErrorOnly) {
  for (const Misconfiguration& test : Cases()) {
    SCOPED_TRACE(test.name);
    Installation installation;
    MakeRoute("sqlite")->Prepare(installation, kScript);
    WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), test.definition);
    if (test.change) test.change(installation);
    const ProcessResult result = installation.RunKelvador(test.arguments);
    EXPECT_EQ(result.exit_status, test.exit_status) << result.err;
    // A fifth argument such as /D adds trace lines to stdout, so only shorter argument lists are
    // held to the exact expected output.
    if (test.arguments.size() < 5) {
      EXPECT_EQ(result.out, test.out);
    }
    // err holds fragments, not whole lines. The settings-folder case is split around the working
    // folder path, which differs per installation.
    for (const std::string& expected : test.err) {
      EXPECT_NE(result.err.find(expected), std::string::npos)
          << "expected on stderr: " << expected << "\nstderr:\n"
          << result.err;
    }
    // One line per problem, each in the program's name.
    std::size_t at = 0;
    // Walks stderr line by line, and each line must begin with the 10 characters "kelvador: ". An
    // empty stderr skips the loop, and the check after it requires the last line to end in a
    // newline.
    while (at < result.err.size()) {
      EXPECT_EQ(result.err.compare(at, 10, "kelvador: "), 0) << result.err;
      at = result.err.find('\n', at);
      if (at == std::string::npos) break;
      ++at;
    }
    EXPECT_TRUE(result.err.empty() || result.err.back() == '\n');
  }
}

// Runs from <root>/work rather than installation.work(), where the relative path
// ../../Files/Vantorium.Ini is not found. The run still exits 0 with the connect status on stdout.
TEST(Diagnostics, AWrongWorkingFolderNamesThePathTried) {
  Installation installation;
  MakeRoute("sqlite")->Prepare(installation, kScript);
  const ProcessResult result = RunProgram(BuiltProgram("kelvador"), {"OK", "T1", "out.txt", "1"},
                                          installation.root() + "/work");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "dbConnect_Status: -12154\n");
  // Exactly two lines: the settings failure naming the folder tried, then the connect failure that
  // follows from NET8 never being read.
  EXPECT_EQ(result.err,
            "kelvador: cannot read the settings file ../../Files/Vantorium.Ini (from the working "
            "folder " +
                installation.root() +
                "/work): No such file or directory\n"
                "kelvador: cannot connect (NET8 is empty or unusable): status -12154 (database or "
                "service not found); no service (NET8) is set\n");
}

// A valid definition and installation must leave stderr completely empty while stdout reports the
// one record.
TEST(Diagnostics, AGoodRunSaysNothingOnStandardError) {
  Installation installation;
  MakeRoute("sqlite")->Prepare(installation, kScript);
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"),
                 Section("OK", "SQL001=SELECT N, NAME FROM NUMS WHERE ID = 1\n") + kLayout);
  const ProcessResult result = installation.RunKelvador({"OK", "T1", "out.txt", "1"});
  EXPECT_EQ(result.out, "1 Saetze kopiert in Datei out.txt \n");
  EXPECT_EQ(result.err, "");
}

// A log that takes both streams keeps every standard output line whole: the
// fetch error's line comes after the summary that completes its line.
TEST(Diagnostics, ALogOfBothStreamsKeepsStandardOutputLinesWhole) {
  // The definition adds two warnings ahead of the fetch error. SQL003 follows the missing SQL002,
  // so ORDER BY is never read. FELD03 lies beyond the two-item select list.
  Installation installation;
  MakeRoute("sqlite")->Prepare(installation, kScript);
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"),
                 Section("OK",
                         "SQL001=SELECT abs(N), NAME FROM NUMS WHERE TERM = 'T1'\n"
                         "SQL003=ORDER BY ID\n") +
                     kLayout + "FELD03=X\nFTYP03=CHAR\nFLEN03=1\n");
  // Both streams go through the shell into one file opened for appending, so their order in the
  // log is the order in which the program wrote them.
  const ProcessResult result = RunProgram(
      "/bin/sh", {"-c", "'" + BuiltProgram("kelvador") + "' OK T1 out.txt 1 >> log 2>&1"},
      installation.work());
  EXPECT_EQ(result.exit_status, 0);
  const std::string log = ReadWholeFile(installation.InWork("log"));
  // The stdout line starts with the fetch status and is finished by the record count, with no
  // separator between them. The diagnostic must therefore start right after this whole line, not
  // inside it.
  const std::string summary =
      "Fehler Lesen in Leseschleife -9002 Saetze kopiert in Datei out.txt \n";
  const std::size_t summary_at = log.find(summary);
  ASSERT_NE(summary_at, std::string::npos) << log;
  EXPECT_EQ(log.find("kelvador: fetching rows failed after 2 rows: status -900 (SQL error); "
                     "error 1: integer overflow\n"),
            summary_at + summary.size())
      << log;
  // Every line is either the program's own or a whole diagnostic.
  std::size_t at = 0;
  // A line may contain "kelvador: " only at its start. A last piece without a newline is checked
  // too, since substr with npos takes the rest.
  while (at < log.size()) {
    const std::size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end - at);
    EXPECT_TRUE(line.find("kelvador: ") == std::string::npos || line.rfind("kelvador: ", 0) == 0)
        << "a diagnostic inside a line: " << line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
}

}  // namespace
}  // namespace kelvador::testing
