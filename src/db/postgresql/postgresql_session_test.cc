// What only the native PostgreSQL backend does: connecting by URI (statuses,
// passwords, time limits), its schema step and the statements only PostgreSQL
// knows. The behaviour every session shares is in db/session_contract_test.cc.
// Runs against the throwaway server of scripts/test-servers.sh; skips without
// it, or fails under CI=true.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/backends.h"
#include "db/postgresql/postgresql_connect.h"
#include "kelvador/status.h"
#include "support/requirements.h"
#include "support/session_test_support.h"
#include "support/silent_listener.h"

namespace kelvador::db {
namespace {

// Fixture for every test here: SetUp reads where the test server is from the environment, and each
// test connects through Connect, which drops the session it held before, so the fixture holds at
// most one connection.
class PostgresqlSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uri_ = Env("KELVADOR_TEST_PG_URI");
    user_ = Env("KELVADOR_TEST_PG_USER");
    password_ = Env("KELVADOR_TEST_PG_PASSWORD");
    // Only the URI and the user are required; an empty password is let through.
    if (uri_.empty() || user_.empty()) {
      KELVADOR_SKIP_OR_FAIL_IN_CI(
          "no test server: run `source scripts/test-servers.sh; start_test_servers`");
    }
  }

  int Connect(const std::string& login, const std::string& password, const std::string& service) {
    // Resetting first closes the earlier connection and leaves session_ null unless this connect
    // fills it; clearing error_ keeps a success from showing the message of an earlier failure.
    session_.reset();
    error_ = {};
    return ConnectPostgresql({login, password, service}, &session_, &error_);
  }

  // Connected with the test role and the schema VTSYSTEM current.
  void ConnectToVtsystem() {
    ASSERT_EQ(Connect(user_, password_, uri_), 0);
    ASSERT_EQ(session_->SetCurrentSchema("VTSYSTEM"), 0);
  }

  // Runs `sql` on a second connection as the superuser over the Unix socket
  // and returns the first value of its result.
  static std::string AdminQuery(const std::string& sql) {
    // The superuser connects over the socket directory with no password in the conninfo; port and
    // database are the same ones the test role uses.
    const std::string conninfo = "host=" + Env("KELVADOR_TEST_PG_SOCKET_DIR") +
                                 " port=" + Env("KELVADOR_TEST_PG_PORT") +
                                 " user=postgres dbname=" + Env("KELVADOR_TEST_PG_DATABASE");
    PGconn* connection = PQconnectdb(conninfo.c_str());
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
    // failure is recorded and the call goes on, returning an empty string.
    EXPECT_EQ(PQstatus(connection), CONNECTION_OK) << PQerrorMessage(connection);
    PGresult* result = PQexec(connection, sql.c_str());
    EXPECT_TRUE(PQresultStatus(result) == PGRES_TUPLES_OK ||
                PQresultStatus(result) == PGRES_COMMAND_OK)
        << sql << ": " << PQresultErrorMessage(result);
    // Only a result with at least one row gives a value; a command without rows, such as CREATE
    // ROLE, returns an empty string.
    std::string value;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0) {
      value = PQgetvalue(result, 0, 0);
    }
    // Result and connection are both freed before returning, so the admin connection never
    // outlives one call.
    PQclear(result);
    PQfinish(connection);
    return value;
  }

  // Returns what FetchFirstItems returns on the fixture's session; the tests expect kNoFurtherRow
  // once every row was read, or the status that stopped the fetch.
  int FetchAll(const std::string& sql, std::vector<std::string>* first_items) {
    return FetchFirstItems(*session_, sql, first_items);
  }

  std::string uri_, user_, password_;
  std::unique_ptr<Session> session_;
  // Overwritten by every Connect.
  SessionError error_;  // of the last connect
};

TEST_F(PostgresqlSessionTest, ConnectReportsOracleStatuses) {
  const std::string port = Env("KELVADOR_TEST_PG_PORT");
  const std::string database = Env("KELVADOR_TEST_PG_DATABASE");
  // The third case shows that the login wins over a user named in the URI. A wrong password or
  // unknown role gives kInvalidLogin. An unknown database, an unknown host name or an unknown URI
  // parameter gives kServiceNotResolved. A closed port or a missing socket directory gives
  // kNoListener.
  const struct {
    std::string login, password, service;
    int want;
  } cases[] = {
      {user_, password_, uri_, 0},
      {user_, password_, "postgres://127.0.0.1:" + port + "/" + database, 0},
      // LOGIN and PASS win over a user named inside the URI.
      {user_, password_, "postgresql://someone@127.0.0.1:" + port + "/" + database, 0},
      {user_, "wrong", uri_, kInvalidLogin},
      {"nobody", password_, uri_, kInvalidLogin},
      {user_, password_, "postgresql://127.0.0.1:" + port + "/no_such_db", kServiceNotResolved},
      {user_, password_, "postgresql://nohost.invalid/" + database, kServiceNotResolved},
      {user_, password_, "postgresql://127.0.0.1:1/" + database, kNoListener},
      {user_, password_, "postgresql:///" + database + "?host=/nonexistent", kNoListener},
      {user_, password_, "postgresql://127.0.0.1/x?nonsense=1", kServiceNotResolved},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Connect(c.login, c.password, c.service), c.want) << c.service << " as " << c.login;
    // A session must exist exactly when the status is 0, and a message must be left exactly when
    // it is not.
    EXPECT_EQ(session_ != nullptr, c.want == 0) << c.service;
    EXPECT_EQ(error_.message.empty(), c.want == 0) << c.service;
  }
  // The server's own code comes with its refusal.
  EXPECT_EQ(Connect(user_, "wrong", uri_), kInvalidLogin);
  // Besides the status, the SQLSTATE of the server's refusal arrives in error_.sqlstate.
  EXPECT_EQ(error_.sqlstate, "28P01") << error_.message;
}

// Sets an environment variable for the life of one test.
class ScopedEnv {
 public:
  // Remembers whether the variable was set, and to what, so the destructor can either restore the
  // old value or remove the variable; setenv's third argument 1 overwrites any value already
  // there.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_.has_value()) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// libpq leaves connect_timeout to a program that polls the connect, as this
// one does: every place that can set it is honoured.
TEST_F(PostgresqlSessionTest, SilentServerEndsTheConnectWithATimeout) {
  // Every case points the connect at the listener's port and expects kConnectTimeout with libpq's
  // "timeout expired" text.
  const kelvador::testing::SilentListener listener;
  const std::string silent = "postgresql://127.0.0.1:" + std::to_string(listener.port()) + "/x";
  const std::string service_file = Env("KELVADOR_TEST_SERVER_DIR") + "/silent_service.conf";
  // The service file is written before the loop, and PGSERVICEFILE names it in each case, so the
  // last case reaches host, port and its connect_timeout of 2 through service=silent alone.
  std::ofstream(service_file) << "[silent]\nhost=127.0.0.1\nport=" << listener.port()
                              << "\ndbname=x\nconnect_timeout=2\n";
  // The limit comes from the URI, from PGCONNECT_TIMEOUT or from the service file. One case checks
  // that 1 is taken as 2, as ConnectTimeoutSeconds maps "1" to 2. Another checks that the URI's
  // value wins over PGCONNECT_TIMEOUT=0.
  const struct {
    const char* how;
    std::string service;
    const char* environment;  // NAME=VALUE set for the connect, or null
  } cases[] = {
      {"in the URI", silent + "?connect_timeout=2", nullptr},
      {"1 counts as 2", silent + "?connect_timeout=1", nullptr},
      {"PGCONNECT_TIMEOUT", silent, "PGCONNECT_TIMEOUT=2"},
      {"the URI before PGCONNECT_TIMEOUT", silent + "?connect_timeout=2", "PGCONNECT_TIMEOUT=0"},
      {"in the service file", "postgresql://?service=silent", nullptr},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so a variable a case sets is restored when that case ends.
    std::optional<ScopedEnv> environment;
    if (c.environment != nullptr) {
      const std::string setting = c.environment;
      // "NAME=VALUE" is split at the first '=' into the variable's name and its value.
      const std::size_t equals = setting.find('=');
      environment.emplace(setting.substr(0, equals).c_str(), setting.substr(equals + 1));
    }
    const ScopedEnv service_file_env("PGSERVICEFILE", service_file);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Connect(user_, password_, c.service), kConnectTimeout) << c.how;
    EXPECT_NE(error_.message.find("timeout expired"), std::string::npos) << error_.message;
    // Only a guard against hanging: the limit asked for is 2 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.how;
  }
  // A connect_timeout that is not a number gives kServiceNotResolved, not a timeout.
  EXPECT_EQ(Connect(user_, password_, silent + "?connect_timeout=soon"), kServiceNotResolved);
}

TEST_F(PostgresqlSessionTest, PasswordWithUriCharactersIsPassedAsItIs) {
  // Holds the characters a URI gives meaning to (@, /, :, ?, =, &, space) and both kinds of quote;
  // the connect must hand it over unchanged.
  const std::string odd_password = "p@ss/w:rd?x=1&y 'q\"";
  // Dropping first starts the test clean if an earlier run left the role behind.
  AdminQuery("DROP ROLE IF EXISTS kelvador_odd");
  // Inside the SQL literal the single quote is doubled, so the role's password is exactly
  // odd_password.
  AdminQuery("CREATE ROLE kelvador_odd LOGIN PASSWORD 'p@ss/w:rd?x=1&y ''q\"'");
  EXPECT_EQ(Connect("kelvador_odd", odd_password, uri_), 0);
  // The part before '@' must fail, which shows the password is not cut where a URI would end it.
  EXPECT_EQ(Connect("kelvador_odd", "p@ss", uri_), kInvalidLogin);
  session_.reset();
  AdminQuery("DROP ROLE kelvador_odd");
}

TEST_F(PostgresqlSessionTest, SchemaStepSetsSearchPathOrFails) {
  ASSERT_EQ(Connect(user_, password_, uri_), 0);
  std::vector<std::string> items;
  // Before the schema step the table is not found, so rows found later come from the schema that
  // was set.
  EXPECT_EQ(FetchAll("SELECT name FROM article WHERE art_no = 1", &items), kTableNotFound);
  EXPECT_EQ(session_->SetCurrentSchema("NO_SUCH_SCHEMA"), kSchemaNotFound);
  // Mixed case succeeds because the name is folded to lower case first, so "VtSystem" finds
  // vtsystem.
  EXPECT_EQ(session_->SetCurrentSchema("VtSystem"), 0);
  EXPECT_EQ(FetchAll("SELECT name FROM article WHERE art_no = 1", &items), kNoFurtherRow);
  EXPECT_EQ(items, std::vector<std::string>{"Schraube M4"});
  // A failed step leaves the path that was set.
  EXPECT_EQ(session_->SetCurrentSchema("x\"; DROP TABLE article; --"), kSchemaNotFound);
  items.clear();
  EXPECT_EQ(FetchAll("SELECT name FROM article WHERE art_no = 2", &items), kNoFurtherRow);
  EXPECT_EQ(items, std::vector<std::string>{"Mutter M4"});
}

TEST_F(PostgresqlSessionTest, StatementsThatChangeDataAreRefusedUnrun) {
  ConnectToVtsystem();
  // Each statement changes data or could: plain DML, DML with RETURNING, a data-changing WITH, a
  // second statement after a query, DDL, and a function call with a side effect. Every one must
  // fail with a negative status.
  const std::string statements[] = {
      "DELETE FROM article",
      "UPDATE article SET qty = 0 RETURNING art_no",
      "WITH gone AS (DELETE FROM article RETURNING art_no) SELECT art_no FROM gone",
      "SELECT art_no FROM article; DELETE FROM article",
      "CREATE TABLE made_here (x INTEGER)",
      "SELECT nextval('no_such_sequence')",
  };
  for (const auto& statement : statements) {
    int item_count = 0;
    const int status = session_->OpenQuery(statement, &item_count);
    EXPECT_LT(status, 0) << statement;
    // If one opens after all, it is closed so the next case starts with no query open.
    if (status == 0) session_->CloseQuery();
  }
  int item_count = 0;
  // A plain DELETE is refused as kNotAQuery in particular.
  EXPECT_EQ(session_->OpenQuery("DELETE FROM article", &item_count), kNotAQuery);
  // The superuser reads on its own connection to show that nothing ran: article keeps its 5 rows
  // and made_here does not exist.
  EXPECT_EQ(AdminQuery("SELECT count(*) FROM vtsystem.article"), "5");
  EXPECT_EQ(AdminQuery("SELECT count(*) FROM pg_tables WHERE tablename = 'made_here'"), "0");
  // The session is still usable after the refusals.
  std::vector<std::string> items;
  EXPECT_EQ(FetchAll("SELECT count(*) FROM article", &items), kNoFurtherRow);
  EXPECT_EQ(items, std::vector<std::string>{"5"});
}

TEST_F(PostgresqlSessionTest, SyntaxAndRunTimeErrorsAreInvalidStatements) {
  ConnectToVtsystem();
  const struct {
    const char* statement;
    int want;
  } cases[] = {
      {"SELEKT 1", kInvalidSqlStatement},
      {"SELECT 1/0", kInvalidSqlStatement},  // fails when the rows are made
  };
  for (const auto& c : cases) {
    std::vector<std::string> items;
    EXPECT_EQ(FetchAll(c.statement, &items), c.want) << c.statement;
  }
}

// Whether this process holds a TCP connection to 127.0.0.1:`port` with
// keepalives on: -1 when it holds none, else 0 or 1.
int KeepaliveOfConnectionTo(int port) {
  // Tries descriptors 3 to 1023, past stdin, stdout and stderr. getpeername fails on anything that
  // is not a connected socket, so those are skipped, and so are peers that are not IPv4 on `port`.
  for (int fd = 3; fd < 1024; ++fd) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET || ntohs(peer.sin_port) != port) {
      continue;
    }
    int on = 0;
    length = sizeof on;
    // The first match decides; a failing getsockopt counts as no connection.
    if (getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &length) != 0) return -1;
    return on != 0 ? 1 : 0;
  }
  return -1;
}

TEST_F(PostgresqlSessionTest, KeepalivesAreOnUnlessTheUriTurnsThemOff) {
  const int port = std::stoi(Env("KELVADOR_TEST_PG_PORT"));
  ASSERT_EQ(Connect(user_, password_, uri_), 0);
  EXPECT_EQ(KeepaliveOfConnectionTo(port), 1);
  // Closing the first connection keeps the scan from finding it again, so the next result belongs
  // to the ?keepalives=0 connection.
  session_.reset();
  ASSERT_EQ(Connect(user_, password_, uri_ + "?keepalives=0"), 0);
  EXPECT_EQ(KeepaliveOfConnectionTo(port), 0);
}

// A statement limit set the way README gives it ends the fetch with -900.
TEST_F(PostgresqlSessionTest, StatementTimeoutFromPgoptionsEndsTheQuery) {
  // PGOPTIONS is set before the connect, so the session starts with a 200 ms statement limit,
  // which pg_sleep(10) for each row exceeds.
  const ScopedEnv options("PGOPTIONS", "-c statement_timeout=200");
  ConnectToVtsystem();
  std::vector<std::string> items;
  EXPECT_EQ(FetchAll("SELECT art_no FROM article, pg_sleep(10)", &items), kInvalidSqlStatement);
  // LastError keeps the server's SQLSTATE of the cancelled statement.
  EXPECT_EQ(session_->LastError().sqlstate, "57014") << session_->LastError().message;
}

// Each case sets or unsets PGOPTIONS, connects with read_only_session and reads back work_mem and
// default_transaction_read_only. The first case shows that URI options win over PGOPTIONS. Every
// case must report read-only as on, so the read-only step keeps the options that were passed.
TEST_F(PostgresqlSessionTest, ReadOnlySessionKeepsTheOptionsOfTheUriOrPgoptions) {
  const struct {
    const char* name;
    std::string uri;
    const char* pgoptions;  // nullptr: unset
    const char* work_mem;   // the server's default is 4MB
  } cases[] = {
      {"options in the URI", uri_ + "?options=-c%20work_mem%3D1111kB", "-c work_mem=2222kB",
       "1111kB"},
      {"options from PGOPTIONS", uri_, "-c work_mem=2222kB", "2222kB"},
      {"no options", uri_, nullptr, "4MB"},
  };
  for (const auto& c : cases) {
    if (c.pgoptions != nullptr) {
      // Set directly rather than through ScopedEnv, so PGOPTIONS is unset after the loop.
      setenv("PGOPTIONS", c.pgoptions, 1);
    } else {
      unsetenv("PGOPTIONS");
    }
    std::unique_ptr<Session> session;
    // A null error pointer is allowed; ConnectFailure fills it only when it is not null.
    ASSERT_EQ(
        ConnectPostgresql({user_, password_, c.uri, /*read_only_session=*/true}, &session, nullptr),
        0)
        << c.name;
    std::vector<std::string> items;
    EXPECT_EQ(FetchFirstItems(*session,
                              "SELECT current_setting('work_mem') || ' ' || "
                              "current_setting('default_transaction_read_only')",
                              &items),
              kNoFurtherRow)
        << c.name;
    EXPECT_EQ(items, std::vector<std::string>{std::string(c.work_mem) + " on"}) << c.name;
  }
  unsetenv("PGOPTIONS");
}

}  // namespace
}  // namespace kelvador::db
