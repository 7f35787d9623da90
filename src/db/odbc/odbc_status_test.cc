/*
 * Table-driven checks, needing no server, of how ODBC diagnostics become Oracle-style statuses,
 * how a DBMS name picks the database, how credentials are added to a connection text, and how a
 * login timeout is read from one. Each table row holds an input and the expected result, and its
 * loop reports the failing row by its message or connection text.
 */
#include "db/odbc/odbc_status.h"

#include <gtest/gtest.h>

#include "db/odbc/odbc_connect.h"
#include "kelvador/status.h"

namespace kelvador::db {
namespace {

// The Oracle cases are written from the Oracle driver's documented
// diagnostics: no Oracle server runs here.
TEST(OdbcStatus, MapsDiagnosticsByDatabase) {
  // The database is part of each case because one diagnostic maps differently per database: HY000
  // with "no such table" gives kTableNotFound only for SQLite and kInvalidSqlStatement elsewhere,
  // while Oracle's native 1405 gives -1405 whatever its SQLSTATE.
  const struct {
    OdbcDiagnostic diagnostic;
    OdbcDatabase database;
    int want;
  } cases[] = {
      {{"42S02", 942, "[Oracle][ODBC][Ora]ORA-00942: table or view does not exist"},
       OdbcDatabase::kOracle, -942},
      {{"HY000", 1405, "[Oracle][ODBC][Ora]ORA-01405: fetched column value is NULL"},
       OdbcDatabase::kOracle, -1405},
      {{"HY010", 0, "[unixODBC][Driver Manager]Function sequence error"}, OdbcDatabase::kOracle,
       kInvalidSqlStatement},
      {{"42P01", 1, "ERROR: relation \"x\" does not exist"}, OdbcDatabase::kPostgresql,
       kTableNotFound},
      {{"42703", 1, "ERROR: column \"x\" does not exist"}, OdbcDatabase::kPostgresql,
       kInvalidColumn},
      {{"3F000", 1, "ERROR: schema \"x\" does not exist"}, OdbcDatabase::kPostgresql,
       kSchemaNotFound},
      {{"42S02", 208, "Invalid object name 'x'"}, OdbcDatabase::kOther, kTableNotFound},
      {{"42S22", 207, "Invalid column name 'x'"}, OdbcDatabase::kOther, kInvalidColumn},
      {{"28000", 18456, "Login failed"}, OdbcDatabase::kOther, kInvalidLogin},
      {{"HY000", 1, "[SQLite]no such table: x (1)"}, OdbcDatabase::kSqlite, kTableNotFound},
      {{"HY000", 1, "[SQLite]no such column: x (1)"}, OdbcDatabase::kSqlite, kInvalidColumn},
      {{"HY000", 1, "[SQLite]near \"x\": syntax error (1)"}, OdbcDatabase::kSqlite,
       kInvalidSqlStatement},
      {{"HY000", 1, "no such table: x"}, OdbcDatabase::kOther, kInvalidSqlStatement},
      {{"", 0, ""}, OdbcDatabase::kOther, kInvalidSqlStatement},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OdbcStatus(c.diagnostic, c.database), c.want) << c.diagnostic.message;
  }
}

// The ORA number in the message is checked before anything else, so ORA-12541 gives -12541, which
// these cases expect to equal kNoListener. Without it, psqlODBC's 08001 messages are told apart by
// their text, and an empty diagnostic ends as kServiceNotResolved.
TEST(OdbcConnectStatus, TellsLoginListenerAndUnknownService) {
  const struct {
    OdbcDiagnostic diagnostic;
    int want;
  } cases[] = {
      {{"28000", 1017, "[Oracle][ODBC][Ora]ORA-01017: invalid username/password; logon denied"},
       kInvalidLogin},
      {{"08004", 12154, "[Oracle][ODBC][Ora]ORA-12154: TNS:could not resolve the connect "
                        "identifier specified"},
       kServiceNotResolved},
      {{"08004", 12541, "[Oracle][ODBC][Ora]ORA-12541: TNS:no listener"}, kNoListener},
      {{"08001", 101, "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password "
                      "authentication failed for user \"x\""},
       kInvalidLogin},
      {{"08001", 101, "connection to server at \"127.0.0.1\", port 1 failed: Connection refused"},
       kNoListener},
      {{"08001", 101, "could not translate host name \"x\" to address: Name or service not known"},
       kServiceNotResolved},
      {{"IM002", 0, "[unixODBC][Driver Manager]Data source name not found and no default driver "
                    "specified"},
       kServiceNotResolved},
      {{"HY000", 14, "[SQLite]connect failed"}, kServiceNotResolved},
      {{"", 0, ""}, kServiceNotResolved},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OdbcConnectStatus(c.diagnostic), c.want) << c.diagnostic.message;
  }
}

// Names are matched by case-insensitive prefix, so "Microsoft SQL Server" starts with none of the
// known names and gives kOther.
TEST(OdbcDatabaseNamed, ReadsDbmsNames) {
  EXPECT_EQ(OdbcDatabaseNamed("Oracle"), OdbcDatabase::kOracle);
  EXPECT_EQ(OdbcDatabaseNamed("PostgreSQL"), OdbcDatabase::kPostgresql);
  EXPECT_EQ(OdbcDatabaseNamed("SQLite"), OdbcDatabase::kSqlite);
  EXPECT_EQ(OdbcDatabaseNamed("Microsoft SQL Server"), OdbcDatabase::kOther);
}

// The cases expect the text unchanged, password dropped, without a login. A ';' is added only when
// the text lacks one. A value with spaces, ';' or '}' is braced, with '}' doubled, so
// "p}w;DSN=other" stays inside PWD and adds no attribute.
TEST(OdbcConnectionText, AppendsBracedCredentialsOnlyWithALogin) {
  const struct {
    const char *connection, *login, *password, *want;
  } cases[] = {
      {"Driver=X;Server=h", "", "secret", "Driver=X;Server=h"},
      {"Driver=X;Server=h", "scott", "tiger", "Driver=X;Server=h;UID=scott;PWD=tiger"},
      {"Driver=X;", "scott", "", "Driver=X;UID=scott;PWD="},
      {"Driver=X", "scott", " x ", "Driver=X;UID=scott;PWD={ x }"},
      {"Driver=X", "a;b", "p}w;DSN=other", "Driver=X;UID={a;b};PWD={p}}w;DSN=other}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OdbcConnectionText(c.connection, c.login, c.password), c.want) << c.connection;
  }
}

// The cases expect 60 when the attribute is missing, empty, negative or no number, while 0 is
// kept. The key matches in any case and spaces around it are trimmed. Inside braces "}}" is a
// literal brace, so only the later LoginTimeout=9 counts, and an unclosed brace hides everything
// after it.
TEST(OdbcLoginTimeoutSeconds, ReadsLoginTimeoutElse60) {
  const struct {
    const char* connection;
    int want;
  } cases[] = {
      {"Driver=X;Server=h", 60},
      {"", 60},
      {"Driver=X;LoginTimeout=5", 5},
      {"Driver=X; logintimeout = 7 ;Server=h", 7},
      {"LOGINTIMEOUT=0;Driver=X", 0},
      {"Driver=X;LoginTimeout=-3", 60},
      {"Driver=X;LoginTimeout=soon", 60},
      {"Driver=X;LoginTimeout=", 60},
      // Inside a braced value it is no attribute of its own.
      {"Driver=X;PWD={a;LoginTimeout=5};Server=h", 60},
      {"Driver=X;PWD={a}};LoginTimeout=5};LoginTimeout=9", 9},
      {"Driver=X;PWD={unclosed;LoginTimeout=5", 60},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OdbcLoginTimeoutSeconds(c.connection), c.want) << c.connection;
  }
}

// A timed-out login is recognized three ways: libpq's "timeout expired" text under 08001, the
// HYT00 or HYT01 SQLSTATE, and ORA-12170 through its negated number, which these cases expect to
// equal kConnectTimeout.
TEST(OdbcConnectStatus, TellsATimedOutLogin) {
  const struct {
    OdbcDiagnostic diagnostic;
    int want;
  } cases[] = {
      {{"08001", 101, "connection to server at \"127.0.0.1\", port 5 failed: timeout expired"},
       kConnectTimeout},
      {{"HYT00", 0, "[Driver]Login timeout expired"}, kConnectTimeout},
      {{"HYT01", 0, "[Driver]Connection timeout expired"}, kConnectTimeout},
      {{"08001", 12170, "[Oracle][ODBC][Ora]ORA-12170: TNS:Connect timeout occurred"},
       kConnectTimeout},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OdbcConnectStatus(c.diagnostic), c.want) << c.diagnostic.message;
  }
}

}  // namespace
}  // namespace kelvador::db
