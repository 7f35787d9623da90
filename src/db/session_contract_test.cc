// The outcomes db/session.h promises, run alike over every route: SQLite and
// PostgreSQL natively, and both through ODBC (data sources and connection
// strings). Each route reaches the tables of the schema VTSYSTEM
// (tests/servers/vtsystem.sql) that scripts/test-servers.sh sets up; a route
// whose variables are missing skips, or fails under CI=true.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "db/backends.h"
#include "db/session.h"
#include "kelvador/row_slots.h"
#include "kelvador/status.h"
#include "support/requirements.h"
#include "support/session_test_support.h"

namespace kelvador::db {
namespace {

// Selects which connect function Connect calls for a route.
enum class Backend { kSqlite, kPostgresql, kOdbc };

// One parameter of the suites; `name` becomes the test name suffix and is what PrintTo shows.
struct Route {
  const char* name;
  Backend backend;
  bool server;             // PostgreSQL is behind it, with schemas and logins
  bool connection_string;  // ODBC: a connection string, else a data source name
  const char* variable;    // names the file, URI, data source or driver
};

// The routes with a server come first.
const Route kRoutes[] = {
    {"Postgresql", Backend::kPostgresql, true, false, "KELVADOR_TEST_PG_URI"},
    {"OdbcPostgresqlDsn", Backend::kOdbc, true, false, "KELVADOR_TEST_PG_DSN"},
    {"OdbcPostgresqlAnsiDsn", Backend::kOdbc, true, false, "KELVADOR_TEST_PG_ANSI_DSN"},
    {"OdbcPostgresqlConnectionString", Backend::kOdbc, true, true, "KELVADOR_TEST_ODBC_PG_DRIVER"},
    {"Sqlite", Backend::kSqlite, false, false, "KELVADOR_TEST_SQLITE_DB"},
    {"OdbcSqliteDsn", Backend::kOdbc, false, false, "KELVADOR_TEST_SQLITE_DSN"},
    {"OdbcSqliteConnectionString", Backend::kOdbc, false, true, "KELVADOR_TEST_ODBC_SQLITE_DRIVER"},
};
// The ServerSessionContractTest instantiation takes kRoutes[0..kServerRoutes), so this must equal
// the number of leading entries with `server` true, and the table must keep those first.
constexpr int kServerRoutes = 4;

// Lets gtest print a Route by its name in failure messages instead of as raw bytes.
void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

class SessionContractTest : public ::testing::TestWithParam<Route> {
 protected:
  void SetUp() override {
    const Route& route = GetParam();
    const std::string name = Env(route.variable);
    // An ODBC route also needs ODBCINI, or its data sources and drivers cannot be found.
    if (name.empty() || (route.backend == Backend::kOdbc && Env("ODBCINI").empty())) {
      KELVADOR_SKIP_OR_FAIL_IN_CI("no " << route.variable
                                        << ": run `source scripts/test-servers.sh; "
                                           "start_test_servers`");
    }
    if (route.server) {
      login_ = Env("KELVADOR_TEST_PG_USER");
      password_ = Env("KELVADOR_TEST_PG_PASSWORD");
    }
    if (route.backend != Backend::kOdbc || !route.connection_string) {
      service_ = name;
    } else if (route.server) {
      // UseDeclareFetch=1 with Fetch=1000 makes psqlODBC read the result through a cursor in
      // blocks of 1000 rows, which the batch and lost-server tests rely on.
      service_ = "Driver={" + name + "};Servername=127.0.0.1;Port=" + Env("KELVADOR_TEST_PG_PORT") +
                 ";Database=" + Env("KELVADOR_TEST_PG_DATABASE") + ";UseDeclareFetch=1;Fetch=1000";
    } else {
      // The SQLite driver name is not braced; NoCreat=1 keeps a missing database file from being
      // created.
      service_ = "Driver=" + name + ";Database=" + Env("KELVADOR_TEST_SQLITE_DB") + ";NoCreat=1";
    }
    // No error object is passed, so only the service text appears when the connect fails.
    ASSERT_EQ(Connect(password_, &session_, nullptr), 0) << service_;
    // Tests then name tables unqualified; on SQLite this step returns 0 and changes nothing.
    ASSERT_EQ(session_->SetCurrentSchema("VTSYSTEM"), 0);
  }

  // Counts the articles on a new connection, so that nothing uncommitted in
  // the session under test could hide a change: all five are still there.
  // The new connection is handed to `*kept` when given, for further checks.
  void ExpectArticlesUnchanged(std::unique_ptr<Session>* kept = nullptr) const {
    std::unique_ptr<Session> other;
    // A separate connection to the same service, login and password.
    ASSERT_EQ(Connect(password_, &other, nullptr), 0);
    ASSERT_EQ(other->SetCurrentSchema("VTSYSTEM"), 0);
    std::vector<std::string> items;
    // Counting only rows with qty > 0 also catches "UPDATE article SET qty = 0", not just deletes.
    EXPECT_EQ(FetchFirstItems(*other, "SELECT count(*) FROM article WHERE qty > 0", &items),
              kNoFurtherRow);
    EXPECT_EQ(items, std::vector<std::string>{"5"});
    if (kept != nullptr) *kept = std::move(other);
  }

  // SQLite gets only the path; login, password and read_only_session reach only the PostgreSQL and
  // ODBC connects. ODBC breaks out of the switch to the call below, with the route's flag telling
  // whether service_ is a connection string.
  int Connect(const std::string& password, std::unique_ptr<Session>* session, SessionError* error,
              bool read_only_session = false) const {
    const ConnectRequest request{login_, password, service_, read_only_session};
    switch (GetParam().backend) {
      case Backend::kSqlite:
        return ConnectSqlite(service_, session, error);
      case Backend::kPostgresql:
        return ConnectPostgresql(request, session, error);
      case Backend::kOdbc:
        break;
    }
    return ConnectOdbc(request, service_, GetParam().connection_string, session, error);
  }

  // Opens `statement` and expects it to fail with `want`, leaving its cause.
  void ExpectOpenFails(const std::string& statement, int want) {
    // -1 is a sentinel: a failing open must not write the item count.
    int item_count = -1;
    EXPECT_EQ(session_->OpenQuery(statement, &item_count), want) << statement;
    EXPECT_EQ(item_count, -1) << statement;
    // The cause must be recorded in LastError, not just returned as a status.
    EXPECT_FALSE(session_->LastError().message.empty()) << statement;
  }

  std::string login_, password_, service_;
  std::unique_ptr<Session> session_;
};

TEST_P(SessionContractTest, FetchWithoutAnOpenQueryIsAnInvalidCursor) {
  // "keep" in slot 0 is checked at the end: no failed fetch may touch the slots.
  RowSlots slots;
  slots.Set(0, "keep", 4);
  EXPECT_EQ(session_->FetchRow(slots), kInvalidCursor) << "nothing opened yet";
  EXPECT_FALSE(session_->LastError().message.empty());
  int item_count = 0;
  ASSERT_EQ(session_->OpenQuery("SELECT art_no FROM article", &item_count), 0);
  EXPECT_EQ(session_->CloseQuery(), 0);
  EXPECT_EQ(session_->FetchRow(slots), kInvalidCursor) << "after the close";
  // A failed open must not leave a query open either.
  EXPECT_EQ(session_->OpenQuery("SELECT x FROM no_such_table", &item_count), kTableNotFound);
  EXPECT_EQ(session_->FetchRow(slots), kInvalidCursor) << "after a failed open";
  EXPECT_EQ(slots.Slot(0), "keep");
}

TEST_P(SessionContractTest, ClosingAgainOrWithNothingOpenSucceeds) {
  EXPECT_EQ(session_->CloseQuery(), 0) << "nothing opened yet";
  int item_count = 0;
  ASSERT_EQ(session_->OpenQuery("SELECT art_no FROM article", &item_count), 0);
  RowSlots slots;
  EXPECT_EQ(session_->FetchRow(slots), 0);
  EXPECT_EQ(session_->CloseQuery(), 0);
  EXPECT_EQ(session_->CloseQuery(), 0) << "second close";
  // The session is still usable.
  std::vector<std::string> items;
  EXPECT_EQ(FetchFirstItems(*session_, "SELECT count(*) FROM article", &items), kNoFurtherRow);
  EXPECT_EQ(items, std::vector<std::string>{"5"});
}

// Both an empty result and a full one must keep reporting kNoFurtherRow after the end, never
// restarting the query.
TEST_P(SessionContractTest, TheEndStaysTheEnd) {
  const struct {
    const char* statement;
    std::size_t rows;
  } cases[] = {
      {"SELECT art_no FROM article WHERE art_no > 99", 0},
      {"SELECT art_no FROM article ORDER BY art_no", 5},
  };
  for (const auto& c : cases) {
    int item_count = 0;
    ASSERT_EQ(session_->OpenQuery(c.statement, &item_count), 0) << c.statement;
    const FetchedRows fetched = FetchAll(*session_, item_count);
    EXPECT_EQ(fetched.end_status, kNoFurtherRow) << c.statement;
    EXPECT_EQ(fetched.rows.size(), c.rows) << c.statement;
    RowSlots slots;
    for (int again = 0; again < 3; ++again) {
      // Three further fetches, each with fresh slots, must all report the end.
      EXPECT_EQ(session_->FetchRow(slots), kNoFurtherRow) << c.statement << ", never restarted";
    }
    EXPECT_EQ(session_->CloseQuery(), 0);
  }
}

TEST_P(SessionContractTest, RowsGoToSlotsWithNullAndUtf8) { ExpectArticleRowsInSlots(*session_); }

TEST_P(SessionContractTest, ItemsOver100BytesAreRefusedRowByRow) {
  ExpectItemsOver100BytesRefusedRowByRow(*session_);
}

// After the select list is refused, no query is open, so fetching is an invalid cursor.
TEST_P(SessionContractTest, SelectListOf30ItemsAtMost) {
  ExpectSelectListOf30ItemsAtMost(*session_);
  EXPECT_FALSE(session_->LastError().message.empty());
  RowSlots slots;
  EXPECT_EQ(session_->FetchRow(slots), kInvalidCursor);
}

// An UPDATE, a query followed by a DELETE, and DDL must all fail before anything runs. A plain
// DELETE must fail with kNotAQuery in particular. A fresh connection then checks that nothing
// changed.
TEST_P(SessionContractTest, StatementsThatChangeDataAreRefusedUnrun) {
  const std::string statements[] = {
      "UPDATE article SET qty = 0",
      "SELECT art_no FROM article; DELETE FROM article",
      "CREATE TABLE made_here (x INTEGER)",
  };
  for (const auto& statement : statements) {
    std::vector<std::string> items;
    const int status = FetchFirstItems(*session_, statement, &items);
    EXPECT_LT(status, 0) << statement;
    EXPECT_FALSE(session_->LastError().message.empty()) << statement;
  }
  ExpectOpenFails("DELETE FROM article", kNotAQuery);
  std::unique_ptr<Session> other;
  ExpectArticlesUnchanged(&other);
  ASSERT_NE(other, nullptr);
  std::vector<std::string> items;
  // Had the CREATE TABLE run, this query would find the table instead of kTableNotFound.
  EXPECT_EQ(FetchFirstItems(*other, "SELECT x FROM made_here", &items), kTableNotFound);
}

TEST_P(SessionContractTest, FailuresKeepTheDatabasesOwnWordsAndCode) {
  const struct {
    const char* statement;
    int want;
  } cases[] = {
      {"SELECT x FROM no_such_table", kTableNotFound},
      {"SELECT no_such_column FROM article", kInvalidColumn},
  };
  for (const auto& c : cases) {
    ExpectOpenFails(c.statement, c.want);
    const SessionError& error = session_->LastError();
    // The database's own code must survive, as a SQLSTATE, a native code or both.
    EXPECT_TRUE(!error.sqlstate.empty() || error.native_code != 0) << c.statement;
    // The message must name the missing object, so it is the database's text rather than a generic
    // one.
    EXPECT_NE(error.message.find(c.want == kTableNotFound ? "no_such_table" : "no_such_column"),
              std::string::npos)
        << c.statement << ": " << error.message;
  }
  // -900 from PostgreSQL and SQLite; the SQLite ODBC driver prepares it as a
  // statement without result columns (-1003).
  int item_count = 0;
  EXPECT_LT(session_->OpenQuery("SELEKT 1", &item_count), 0);
  EXPECT_FALSE(session_->LastError().message.empty());
  // A later success leaves the cause of the last failure as it is.
  ASSERT_EQ(session_->OpenQuery("SELECT art_no FROM article", &item_count), 0);
  EXPECT_FALSE(session_->LastError().message.empty());
}

TEST_P(SessionContractTest, RunTimeErrorEndsTheQueryAndStaysTheEnd) {
  // Three rows, then an integer overflow while the fourth is computed.
  const std::string statement =
      "WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i - 1 FROM n WHERE i > 0) "
      "SELECT abs(i - 9223372036854775807 - 1) FROM n";
  int item_count = 0;
  const int open_status = session_->OpenQuery(statement, &item_count);
  // A driver that reads the whole result while executing meets the error there.
  if (open_status != 0) {
    // Failing at open must still be reported as kInvalidSqlStatement.
    EXPECT_EQ(open_status, kInvalidSqlStatement);
    return;
  }
  const FetchedRows fetched = FetchAll(*session_, item_count);
  EXPECT_EQ(fetched.end_status, kInvalidSqlStatement);
  // At most 3 rows arrive; a route may lose already-computed rows with the error.
  EXPECT_LE(fetched.rows.size(), 3u);
  EXPECT_FALSE(session_->LastError().message.empty());
  RowSlots slots;
  // The error itself stays the end status on further fetches.
  EXPECT_EQ(session_->FetchRow(slots), kInvalidSqlStatement) << "never restarted";
  EXPECT_EQ(session_->CloseQuery(), 0);
  // Closing clears the ended query, so fetching becomes an invalid cursor, not the old error.
  EXPECT_EQ(session_->FetchRow(slots), kInvalidCursor);
}

TEST_P(SessionContractTest, ManyRowsArriveInOrderAcrossBatches) {
  // Counts just below, at and above powers of two and past the 1000-row fetch block (1025, 10001),
  // so a row lost or repeated at a block boundary shows.
  for (const int count : {1, 511, 512, 1025, 10001}) {
    std::vector<std::string> items;
    EXPECT_EQ(FetchFirstItems(
                  *session_,
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(count) + ") SELECT i FROM n ORDER BY i",
                  &items),
              kNoFurtherRow)
        << count;
    ASSERT_EQ(items.size(), static_cast<std::size_t>(count));
    // Each row i must hold the text of i + 1, in order, across every block.
    for (int i = 0; i < count; ++i) ASSERT_EQ(items[i], std::to_string(i + 1)) << count;
  }
}

TEST_P(SessionContractTest, SchemaStepFollowsTheDatabase) {
  // Only the server routes have schemas to miss; elsewhere any name is accepted.
  const int want = GetParam().server ? kSchemaNotFound : 0;  // SQLite has none to choose
  EXPECT_EQ(session_->SetCurrentSchema("NO_SUCH_SCHEMA"), want);
  if (want != 0) {
    // The message must hold the schema name in lower case.
    EXPECT_NE(session_->LastError().message.find("no_such_schema"), std::string::npos);
  }
  // A failed step leaves the path that was set.
  std::vector<std::string> items;
  // Reading article unqualified proves VTSYSTEM is still current after the failed step.
  EXPECT_EQ(FetchFirstItems(*session_, "SELECT name FROM article WHERE art_no = 1", &items),
            kNoFurtherRow);
  EXPECT_EQ(items, std::vector<std::string>{"Schraube M4"});
}

TEST_P(SessionContractTest, DescribeTellsTheItemsWithoutRunningTheStatement) {
  StatementDescription description;
  ASSERT_EQ(
      session_->DescribeStatement("SELECT art_no, name AS art_name FROM article", &description), 0);
  EXPECT_TRUE(description.described);
  EXPECT_TRUE(description.is_query);
  EXPECT_FALSE(description.note.empty());
  EXPECT_GE(description.max_bytes_per_character, 1);
  ASSERT_EQ(description.items.size(), 2u);
  // The first item's name is accepted in either lower or upper case.
  EXPECT_TRUE(description.items[0].name == "art_no" || description.items[0].name == "ART_NO")
      << description.items[0].name;
  EXPECT_EQ(description.items[1].name, "art_name");
  std::string type = description.items[1].type;
  // Lower-cased so every route's spelling of the type can be matched.
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // VARCHAR(200), character varying(200), varchar, ...
  EXPECT_TRUE(type.find("var") != std::string::npos && type.find("char") != std::string::npos)
      << description.items[1].type;
  // VARCHAR(200) must come back as a size of 200 counted in characters.
  EXPECT_EQ(description.items[1].declared_size, 200) << "name VARCHAR(200)";
  EXPECT_TRUE(description.items[1].size_in_characters);

  // Running either would end in an error or take seconds; describing them
  // does not.
  const auto started = std::chrono::steady_clock::now();
  for (const char* unrun :
       {"SELECT abs(qty - 9223372036854775807 - 1) AS overflow FROM article",
        GetParam().server ? "SELECT pg_sleep(5) AS slept FROM article" : "SELECT 1 AS slept"}) {
    ASSERT_EQ(session_->DescribeStatement(unrun, &description), 0) << unrun;
    EXPECT_EQ(description.items.size(), 1u) << unrun;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));

  // Builds "SELECT 1 AS c1, 2 AS c2, …, 31 AS c31", one item over the 30 OpenQuery accepts;
  // describing must not apply that limit.
  const std::string thirty_one = "SELECT 1 AS c1" + [] {
    std::string items;
    for (int i = 2; i <= 31; ++i) items += ", " + std::to_string(i) + " AS c" + std::to_string(i);
    return items;
  }();
  ASSERT_EQ(session_->DescribeStatement(thirty_one, &description), 0);
  EXPECT_TRUE(description.is_query);
  EXPECT_EQ(description.items.size(), 31u) << "every item is described, beyond 30 too";
}

TEST_P(SessionContractTest, DescribeChangesNothingAndTellsWhatIsNoQuery) {
  const struct {
    const char* statement;
    // ODBC names no statement kind: only "no result columns", unless
    // PostgreSQL is behind it
    bool odbc_can_tell;
  } cases[] = {
      {"DELETE FROM article", true},
      {"UPDATE article SET qty = 0 RETURNING art_no", false},
      {"WITH gone AS (DELETE FROM article RETURNING art_no) SELECT art_no FROM gone", false},
  };
  for (const auto& c : cases) {
    StatementDescription description;
    const int status = session_->DescribeStatement(c.statement, &description);
    if (status != 0) {
      // A driver may refuse to prepare it at all (no RETURNING in SQL it knows).
      EXPECT_FALSE(session_->LastError().message.empty()) << c.statement;
      continue;
    }
    // is_query must be false for each case, except on ODBC over SQLite, where a statement that
    // returns columns cannot be told apart from a query.
    if (GetParam().backend != Backend::kOdbc || c.odbc_can_tell || GetParam().server) {
      EXPECT_FALSE(description.is_query) << c.statement;
    }
  }
  StatementDescription description;
  // A failed describe still reports the database's status and names the missing table.
  EXPECT_EQ(session_->DescribeStatement("SELECT x FROM no_such_table", &description),
            kTableNotFound);
  EXPECT_NE(session_->LastError().message.find("no_such_table"), std::string::npos)
      << session_->LastError().message;
  // Describing the DELETE, the UPDATE and the deleting WITH must not have run them.
  ExpectArticlesUnchanged();
  // The session goes on as before.
  std::vector<std::string> items;
  EXPECT_EQ(FetchFirstItems(*session_, "SELECT count(*) FROM article", &items), kNoFurtherRow);
  EXPECT_EQ(items, std::vector<std::string>{"5"});
}

// Runs every test above once for each of the seven routes, named by the route.
INSTANTIATE_TEST_SUITE_P(Routes, SessionContractTest, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

// What only a server has: logins, and connections that can go away.
using ServerSessionContractTest = SessionContractTest;

// A refused login must leave `session` null and fill the caller's error with the server's message
// and a SQLSTATE.
TEST_P(ServerSessionContractTest, WrongPasswordIsRefusedWithTheServersWords) {
  std::unique_ptr<Session> session;
  SessionError error;
  EXPECT_EQ(Connect("wrong", &session, &error), kInvalidLogin);
  EXPECT_EQ(session, nullptr);
  EXPECT_NE(error.message.find("authentication failed"), std::string::npos) << error.message;
  EXPECT_FALSE(error.sqlstate.empty());
}

TEST_P(ServerSessionContractTest, ServerGoingAwayEndsTheFetchWithAnError) {
  std::vector<std::string> items;
  // The backend's process id, used below to end exactly this session's connection.
  ASSERT_EQ(FetchFirstItems(*session_, "SELECT pg_backend_pid()", &items), kNoFurtherRow);
  const std::string pid = items.at(0);

  // Far more rows than the socket buffers and the drivers' blocks hold, so
  // most are still to come.
  constexpr int kRows = 1000000;
  int item_count = 0;
  ASSERT_EQ(session_->OpenQuery("SELECT g FROM generate_series(1, " + std::to_string(kRows) + ") g",
                                &item_count),
            0);
  RowSlots slots;
  // One row is fetched before the backend is ended, so the query is known to be under way.
  ASSERT_EQ(session_->FetchRow(slots), 0);
  {
    // A second connection of the same role may end the first one's backend.
    std::unique_ptr<Session> other;
    ASSERT_EQ(Connect(password_, &other, nullptr), 0);
    std::vector<std::string> ended;
    EXPECT_EQ(FetchFirstItems(*other, "SELECT pg_terminate_backend(" + pid + ")", &ended),
              kNoFurtherRow);
    // The boolean result arrives as "t" or "1", depending on the route.
    EXPECT_TRUE(ended == std::vector<std::string>{"t"} || ended == std::vector<std::string>{"1"})
        << ended.at(0);
  }
  int fetched = 1;
  int status = 0;
  // Rows already buffered on the client may still arrive, but in order; then the fetch must fail.
  while ((status = session_->FetchRow(slots)) == 0) {
    ++fetched;
    ASSERT_EQ(slots.Slot(0), std::to_string(fetched));
  }
  EXPECT_EQ(status, kInvalidSqlStatement);
  // Fewer than all rows must arrive, so the loss really cut the query short.
  EXPECT_LT(fetched, kRows);
  EXPECT_FALSE(session_->LastError().message.empty());
  EXPECT_EQ(session_->FetchRow(slots), status) << "the end stays the end";
  // The first close may report the lost connection, so its status is ignored; the second must
  // succeed.
  session_->CloseQuery();  // may report the lost connection
  EXPECT_EQ(session_->CloseQuery(), 0);
}

TEST_P(ServerSessionContractTest, ReadOnlySessionMakesEveryTransactionReadOnly) {
  // Each pass opens its own session, checking both the default and the read-only connect.
  for (const bool read_only : {false, true}) {
    std::unique_ptr<Session> session;
    ASSERT_EQ(Connect(password_, &session, nullptr, read_only), 0);
    std::vector<std::string> items;
    EXPECT_EQ(FetchFirstItems(*session, "SELECT current_setting('default_transaction_read_only')",
                              &items),
              kNoFurtherRow);
    // psqlODBC sessions are read-only in any case.
    const bool want_on = read_only || GetParam().backend == Backend::kOdbc;
    EXPECT_EQ(items, std::vector<std::string>{want_on ? "on" : "off"}) << read_only;
  }
}

// Only the first kServerRoutes routes, which have PostgreSQL behind them.
INSTANTIATE_TEST_SUITE_P(Routes, ServerSessionContractTest,
                         ::testing::ValuesIn(kRoutes, kRoutes + kServerRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvador::db
