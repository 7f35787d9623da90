// What only the ODBC backend does: its ways of naming a service, and giving
// up on a server that never answers. The behaviour every session shares is in
// db/session_contract_test.cc. Needs the drivers and data sources of
// scripts/test-servers.sh; skips without them, or fails under CI=true.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "db/backends.h"
#include "kelvador/status.h"
#include "support/requirements.h"
#include "support/session_test_support.h"
#include "support/silent_listener.h"

namespace kelvador::db {
namespace {

class OdbcConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Env("ODBCINI").empty() || Env("KELVADOR_TEST_PG_PORT").empty()) {
      KELVADOR_SKIP_OR_FAIL_IN_CI(
          "no test data sources: run `source scripts/test-servers.sh; start_test_servers`");
    }
  }
};

TEST_F(OdbcConnectTest, UnreachableServicesReportOracleStatuses) {
  const std::string driver = "Driver={" + Env("KELVADOR_TEST_ODBC_PG_DRIVER") + "};";
  const struct {
    std::string connection;
    bool is_connection_string;
    int want;
  } cases[] = {
      {"no_such_dsn", false, kServiceNotResolved},
      {"DSN=no_such_dsn", true, kServiceNotResolved},
      {"Driver={No Such Driver};Database=x", true, kServiceNotResolved},
      {driver + "Servername=nohost.invalid;Port=5432;Database=x", true, kServiceNotResolved},
      {driver + "Servername=127.0.0.1;Port=1;Database=x", true, kNoListener},
      {"Driver=" + Env("KELVADOR_TEST_ODBC_SQLITE_DRIVER") +
           ";Database=/nonexistent/x.db;NoCreat=1",
       true, kServiceNotResolved},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Session> session;
    SessionError error;
    EXPECT_EQ(ConnectOdbc({"someone", "secret", c.connection}, c.connection, c.is_connection_string,
                          &session, &error),
              c.want)
        << c.connection;
    EXPECT_EQ(session, nullptr);
    EXPECT_FALSE(error.message.empty()) << c.connection;
  }
}

// psqlODBC hands the login timeout to libpq as connect_timeout; a
// connect_timeout of the connection's own (pqopt) wins over the 60 s default.
TEST_F(OdbcConnectTest, SilentServerEndsTheConnectWithATimeout) {
  const testing::SilentListener listener;
  const std::string port = std::to_string(listener.port());
  const std::string server = "Driver={" + Env("KELVADOR_TEST_ODBC_PG_DRIVER") +
                             "};Servername=127.0.0.1;Port=" + port + ";Database=x;";
  const std::string cases[] = {
      server + "LoginTimeout=2",
      server + "logintimeout = 2 ;",
      server + "pqopt={connect_timeout=2}",
      // A data source with its port replaced by the silent one.
      "DSN=" + Env("KELVADOR_TEST_PG_DSN") + ";Port=" + port + ";LoginTimeout=2",
  };
  for (const auto& connection : cases) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Session> session;
    SessionError error;
    EXPECT_EQ(ConnectOdbc({"someone", "secret", connection}, connection, true, &session, &error),
              kConnectTimeout)
        << connection << ": " << error.message;
    EXPECT_EQ(session, nullptr);
    // Only a guard against hanging: the limit asked for is 2 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << connection;
  }
}

// A statement limit set in the connection (or data source) the way README
// gives it for psqlODBC ends the query with -900.
TEST_F(OdbcConnectTest, StatementTimeoutFromConnSettingsEndsTheQuery) {
  const std::string connection =
      "DSN=" + Env("KELVADOR_TEST_PG_DSN") + ";ConnSettings={SET statement_timeout=200}";
  std::unique_ptr<Session> session;
  ASSERT_EQ(
      ConnectOdbc({Env("KELVADOR_TEST_PG_USER"), Env("KELVADOR_TEST_PG_PASSWORD"), connection},
                  connection, true, &session, nullptr),
      0);
  ASSERT_EQ(session->SetCurrentSchema("VTSYSTEM"), 0);
  std::vector<std::string> items;
  EXPECT_EQ(FetchFirstItems(*session, "SELECT art_no FROM article, pg_sleep(10)", &items),
            kInvalidSqlStatement);
  EXPECT_EQ(session->LastError().sqlstate, "57014") << session->LastError().message;
}

}  // namespace
}  // namespace kelvador::db
