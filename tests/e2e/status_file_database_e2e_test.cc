// The status file carries the database's own SQLSTATE and message for a
// failed open and fetch, on every route, as the stderr line does.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/installation.h"
#include "support/routes.h"

namespace kelvador::testing {
namespace {

const char kScript[] = R"sql(
CREATE TABLE NUMS (N BIGINT);
INSERT INTO NUMS VALUES (10), (-9223372036854775807 - 1);
)sql";

const char kDefinition[] =
    "[OPEN]\nSQL001=SELECT N FROM NOPE\nFELD01=N\nFTYP01=DEC\nFLEN01=4\n"
    "[FETCH]\nSQL001=SELECT abs(N) FROM NUMS\nFELD01=N\nFTYP01=DEC\nFLEN01=4\n";

class StatusFileDatabase : public ::testing::TestWithParam<std::string> {};

TEST_P(StatusFileDatabase, NamesTheDatabasesSqlstateAndMessage) {
  const std::string& name = GetParam();
  const bool server = name.find("postgresql") != std::string::npos;
  const struct {
    const char* section;
    const char* stage;
    std::string sqlstate;  // native SQLite gives none
    const char* in_message;
  } cases[] = {
      {"OPEN", "open",
       server                  ? "42P01"
       : name == "odbc-sqlite" ? "HY000"
                               : "",
       server ? "nope" : "NOPE"},
      // The ODBC drivers, as set up here, read the whole result when they
      // execute.
      {"FETCH", name.starts_with("odbc") ? "open" : "fetch",
       server                  ? "22003"
       : name == "odbc-sqlite" ? "HY000"
                               : "",
       server ? "out of range" : "overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    Installation installation;
    const std::unique_ptr<Route> route = MakeRoute(GetParam());
    const std::string unavailable = route->Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    auto environment = route->Prepare(installation, kScript);
    WriteWholeFile(installation.InWork("KELVADOR.TEST.INI"), kDefinition);
    const std::string status_file = installation.root() + "/status.json";
    environment["KELVADOR_STATUS_FILE"] = status_file;
    const ProcessResult result =
        RunProgram(BuiltProgram("kelvador"), {c.section, "T1", "out.txt", "1"}, installation.work(),
                   "", environment);
    const auto json = nlohmann::json::parse(ReadWholeFile(status_file), nullptr, false);
    ASSERT_TRUE(json.is_object()) << ReadWholeFile(status_file);
    EXPECT_EQ(json["stage"], c.stage) << result.err;
    EXPECT_EQ(json["sqlstate"], c.sqlstate) << result.err;
    const std::string message = json["message"];
    EXPECT_NE(message.find(c.in_message), std::string::npos) << message;
    // The same words as the line on standard error.
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, StatusFileDatabase, ::testing::ValuesIn(RouteNames()),
                         RouteTestName);

}  // namespace
}  // namespace kelvador::testing
