// The outcome a machine can read: KELVADOR_STATUS_FILE and
// KELVADOR_EXIT_ON_ERROR, for every stage a run can fail in, a good run and a
// killed one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/installation.h"
#include "support/routes.h"

namespace kelvador::testing {
namespace {

// T1 has four rows, the fourth being the smallest 64-bit integer. OK therefore writes 4 records,
// and abs(N) in FETCH fails after 3 rows.
const char kScript[] = R"sql(
CREATE TABLE NUMS (ID INTEGER, N INTEGER, TERM VARCHAR(10));
INSERT INTO NUMS VALUES (1, 10, 'T1'), (2, -20, 'T1'), (3, 30, 'T1'),
                        (4, -9223372036854775807 - 1, 'T1'), (5, 50, 'T2');
)sql";

// OK, FETCH and OPEN each use one 4-wide DEC column. LONG counts recursively up to 100000000, so
// it is still fetching when the signal test kills it after 1.5 seconds.
const char kDefinition[] =
    "[OK]\nSQL001=SELECT N FROM NUMS WHERE TERM = '$parm01'\nFELD01=N\nFTYP01=DEC\nFLEN01=4\n"
    "[FETCH]\nSQL001=SELECT abs(N) FROM NUMS\nFELD01=N\nFTYP01=DEC\nFLEN01=4\n"
    "[OPEN]\nSQL001=SELECT N FROM NOPE\nFELD01=N\nFTYP01=DEC\nFLEN01=4\n"
    "[LONG]\nSQL001=WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C\n"
    "SQL002=WHERE X < 100000000) SELECT X FROM C\nFELD01=X\nFTYP01=DEC\nFLEN01=9\n";

// One way a run can end: the arguments and setup, the exit status with and without strict mode,
// and the status-file fields expected.
struct StageCase {
  std::string name;
  std::vector<std::string> arguments;
  std::function<void(Installation&)> change;
  std::string cwd;         // relative to the root; empty: work/app
  int exit_status;         // without KELVADOR_EXIT_ON_ERROR
  int strict_exit_status;  // with KELVADOR_EXIT_ON_ERROR=1
  std::string stage;
  std::int64_t rows_fetched;
  std::int64_t records_written;
  std::string target_outcome;
  // Taken from the cases: the database status for settings, connect and open, 3 for definition, 1
  // for arguments, -1 for write, and 0 otherwise.
  int last_status;
};

// Strict mode changes the exit status only where the plain run exits 0 despite failing: 10 for
// settings and connect, 11 for open, 12 for fetch, 13 for write. When both fetch and write fail,
// the fetch stage is the one reported.
std::vector<StageCase> StageCases() {
  return {
      {"done", {"OK", "T1", "out.txt", "1"}, nullptr, "", 0, 0, "done", 4, 4, "replaced", 0},
      {"done, appending",
       {"OK", "T1", "out.txt", "0"},
       nullptr,
       "",
       0,
       0,
       "done",
       4,
       4,
       "appended",
       0},
      {"no rows", {"OK", "T9", "out.txt", "1"}, nullptr, "", 0, 0, "done", 0, 0, "untouched", 0},
      {"arguments", {"OK", "T1"}, nullptr, "", 1, 1, "arguments", 0, 0, "untouched", 1},
      {"settings",
       {"OK", "T1", "out.txt", "1"},
       nullptr,
       "work",
       0,
       10,
       "settings",
       0,
       0,
       "untouched",
       -12154},
      {"connect",
       {"OK", "T1", "out.txt", "1"},
       [](Installation& i) { i.SetSetting("NET8", "sqlite:../../Files/none.db"); },
       "",
       0,
       10,
       "connect",
       0,
       0,
       "untouched",
       -12154},
      {"definition",
       {"NONE", "T1", "out.txt", "1"},
       nullptr,
       "",
       3,
       3,
       "definition",
       0,
       0,
       "untouched",
       3},
      {"open", {"OPEN", "T1", "out.txt", "1"}, nullptr, "", 0, 11, "open", 0, 0, "untouched", -942},
      {"fetch", {"FETCH", "T1", "out.txt", "1"}, nullptr, "", 0, 12, "fetch", 3, 3, "replaced", 0},
      {"write",
       {"OK", "T1", "none/out.txt", "1"},
       nullptr,
       "",
       0,
       13,
       "write",
       4,
       0,
       "untouched",
       -1},
      {"fetch, then write",
       {"FETCH", "T1", "none/out.txt", "1"},
       nullptr,
       "",
       0,
       12,
       "fetch",
       3,
       0,
       "untouched",
       -1},
  };
}

TEST(RunOutcome, TheStatusFileAndTheStrictExitStatusTellEachStage) {
  for (const StageCase& test : StageCases()) {
    // Every case runs twice, plain and strict, each in its own installation.
    for (const bool strict : {false, true}) {
      SCOPED_TRACE(test.name + (strict ? " with KELVADOR_EXIT_ON_ERROR=1" : ""));
      Installation installation;
      auto environment = MakeRoute("sqlite")->Prepare(installation, kScript);
      WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
      if (test.change) test.change(installation);
      const std::string status_file = installation.root() + "/status.json";
      environment["KELVADOR_STATUS_FILE"] = status_file;
      if (strict) environment["KELVADOR_EXIT_ON_ERROR"] = "1";
      // An empty cwd means installation.work(). The settings case runs from <root>/work, where the
      // settings file is not found.
      const std::string cwd =
          test.cwd.empty() ? installation.work() : installation.root() + "/" + test.cwd;
      const ProcessResult result =
          RunProgram(BuiltProgram("kelvador"), test.arguments, cwd, "", environment);
      EXPECT_EQ(result.exit_status, strict ? test.strict_exit_status : test.exit_status)
          << result.out << result.err;

      // With exceptions turned off, invalid JSON parses to a discarded value, so is_object reports
      // an unreadable file instead of throwing.
      const auto json = nlohmann::json::parse(ReadWholeFile(status_file), nullptr, false);
      ASSERT_TRUE(json.is_object()) << ReadWholeFile(status_file);
      EXPECT_EQ(json["stage"], test.stage);
      EXPECT_EQ(json["exit_status"], result.exit_status);
      EXPECT_EQ(json["last_status"], test.last_status);
      EXPECT_EQ(json["rows_fetched"], test.rows_fetched);
      EXPECT_EQ(json["records_written"], test.records_written);
      // Every section these cases use writes one 4-wide column, so bytes must be four times the
      // record count.
      EXPECT_EQ(json["bytes"], test.records_written * 4);
      EXPECT_EQ(json["target_outcome"], test.target_outcome);
      // The arguments case passes only two arguments, so target and mode are checked only when
      // present.
      if (test.arguments.size() >= 4) {
        EXPECT_EQ(json["target"], test.arguments[2]);
        EXPECT_EQ(json["mode"], test.arguments[3] == "1" ? "replace" : "append");
      }
      EXPECT_TRUE(json["seconds"].is_number());
      EXPECT_TRUE(json["sqlstate"].is_string());
      EXPECT_TRUE(json["message"].is_string());

      // Without the variables, standard output and the exit status are as ever.
      if (!strict) {
        environment.erase("KELVADOR_STATUS_FILE");
        // A fresh installation is used because the first run may have written out.txt, which would
        // alter the append and untouched outcomes.
        Installation plain;
        auto plain_environment = MakeRoute("sqlite")->Prepare(plain, kScript);
        WriteWholeFile(plain.InWork("KELVADOR.TEST.INI"), kDefinition);
        if (test.change) test.change(plain);
        const std::string plain_cwd =
            test.cwd.empty() ? plain.work() : plain.root() + "/" + test.cwd;
        const ProcessResult without =
            RunProgram(BuiltProgram("kelvador"), test.arguments, plain_cwd, "", plain_environment);
        EXPECT_EQ(without.out, result.out);
        EXPECT_EQ(without.exit_status, result.exit_status);
      }
    }
  }
}

// The status file lies in a folder that does not exist. Only the one stderr line may differ from a
// normal run.
TEST(RunOutcome, AStatusFileThatCannotBeWrittenChangesNothingElse) {
  Installation installation;
  auto environment = MakeRoute("sqlite")->Prepare(installation, kScript);
  WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
  const std::string status_file = installation.root() + "/none/status.json";
  environment["KELVADOR_STATUS_FILE"] = status_file;
  const ProcessResult result = installation.RunKelvador({"OK", "T1", "out.txt", "1"}, environment);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "4 Saetze kopiert in Datei out.txt \n");
  EXPECT_EQ(result.err, "kelvador: cannot write the status file " + status_file +
                            ": No such file or directory\n");
  // Four 4-wide DEC records in byte order: "0-20", "0010", "0030", then "5808", the last four
  // digits of the row holding the 64-bit minimum.
  EXPECT_EQ(ReadWholeFile(installation.InWork("out.txt")), "0-20001000305808");
}

// A run ended by a signal leaves a whole status file: the one it wrote for
// SIGTERM, telling the stage it was in, or for SIGKILL the previous one.
TEST(RunOutcome, AKilledRunLeavesAWholeStatusFile) {
  const std::string previous = "{\"stage\":\"done\"}\n";
  // TERM and HUP must be caught and recorded in the status file. KILL cannot be caught, so the
  // file written beforehand must survive unchanged.
  for (const std::string signal : {"TERM", "HUP", "KILL"}) {
    SCOPED_TRACE("SIG" + signal);
    Installation installation;
    auto environment = MakeRoute("sqlite")->Prepare(installation, kScript);
    WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
    const std::string status_file = installation.root() + "/status.json";
    WriteWholeFile(status_file, previous);
    environment["KELVADOR_STATUS_FILE"] = status_file;
    // The shell starts kelvador in the background, signals it after 1.5 seconds, and echoes the
    // status that wait returns.
    const ProcessResult result = RunProgram(
        "/bin/sh",
        {"-c", "'" + BuiltProgram("kelvador") + "' LONG T1 out.txt 1 & pid=$!; sleep 1.5; kill -" +
                   signal + " $pid; wait $pid; echo \"status $?\""},
        installation.work(), "", environment);
    const std::string text = ReadWholeFile(status_file);
    if (signal == "KILL") {
      EXPECT_EQ(text, previous);
    } else {
      // The shell reports death by signal as 128 plus the signal number: 128 + 15 for SIGTERM and
      // 128 + 1 for SIGHUP.
      const int expected = signal == "TERM" ? 143 : 129;
      EXPECT_NE(result.out.find("status " + std::to_string(expected)), std::string::npos)
          << result.out;
      const auto json = nlohmann::json::parse(text, nullptr, false);
      ASSERT_TRUE(json.is_object()) << text;
      EXPECT_EQ(json["stage"], "fetch");
      EXPECT_EQ(json["exit_status"], expected);
      EXPECT_EQ(json["target_outcome"], "untouched");
      EXPECT_EQ(json["target"], "out.txt");
    }
    // No temporary status file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(installation.root())) {
      EXPECT_EQ(entry.path().filename().string().find("status.json.tmp"), std::string::npos)
          << entry.path();
    }
    // Stopped during the fetch, the run never creates out.txt.
    EXPECT_FALSE(FileExists(installation.InWork("out.txt")));
  }
}

}  // namespace
}  // namespace kelvador::testing
