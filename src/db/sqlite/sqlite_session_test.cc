// What only the SQLite backend does: opening files, SQLite's own conversions
// to text and its reading of statement texts. The behaviour every session
// shares is in db/session_contract_test.cc.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "db/backends.h"
#include "db/sqlhlp.h"
#include "db/sqlite/sqlite_status.h"
#include "kelvador/row_slots.h"
#include "kelvador/status.h"
#include "support/files.h"
#include "support/session_test_support.h"

namespace kelvador::db {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// A temporary folder with SQLite databases made by the test, removed at the end.
class SqliteSessionTest : public ::testing::Test {
 protected:
  // Each test gets its own folder from mkdtemp, which fills in the XXXXXX in place and so needs
  // the writable buffer of `pattern`. A null result means no folder was made, and the ASSERT then
  // ends SetUp before any path is used.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelvador-sqlite-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    database_ = folder_ / "data.db";
    // The three rows are what the later tests expect. There are 3 rows in all, the row with id 3
    // has the name Cem, row 2 has a NULL name and the real 2.5, and row 3 holds the blob
    // x'414243', which comes back as the text ABC.
    MakeDatabase(database_,
                 "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, amount);"
                 "INSERT INTO t VALUES (1, 'Anna', 10), (2, NULL, 2.5), (3, 'Cem', x'414243');");
  }
  // The error_code overload of remove_all reports a failure instead of throwing, so a folder that
  // cannot be removed does not throw out of TearDown.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Creates the database `path` and runs `script` on it.
  static void MakeDatabase(const fs::path& path, const std::string& script) {
    sqlite3* db = nullptr;
    // sqlite3_open creates the file when it does not exist, which is how SetUp and
    // Utf8TextPassesByteForByte get their databases. An ASSERT inside this void helper only
    // returns from the helper, not from the test.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // sqlite3_exec runs every statement of the script in turn and stops at the first failure. Its
    // message is allocated by SQLite, which is why it is released with sqlite3_free rather than
    // delete.
    const int result = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(result, SQLITE_OK) << (error ? error : "") << " in " << script;
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // Connects to `database_`; fails the test if that does not work.
  std::unique_ptr<Session> Connect() {
    std::unique_ptr<Session> session;
    // The nullptr third argument means no error details are wanted here. EXPECT rather than ASSERT
    // is used because ASSERT cannot appear in a function that returns a value.
    EXPECT_EQ(ConnectSqlite(database_.string(), &session, nullptr), 0);
    return session;
  }

  // Opens `statement` and fetches every row; `open_status` gets OpenQuery's result.
  FetchedRows Run(Session& session, const std::string& statement, int* open_status) {
    int item_count = 0;
    *open_status = session.OpenQuery(statement, &item_count);
    // When the open fails, no fetch is tried and the returned FetchedRows stays default.
    // `item_count` tells FetchAll how many items of each row to read.
    if (*open_status != 0) return {};
    return FetchAll(session, item_count);
  }

  fs::path folder_;
  fs::path database_;
};

// Each path is refused with kServiceNotResolved and the session stays null. The two checks after
// the loop show that the missing path was neither created as a database nor left behind as a
// journal file.
TEST_F(SqliteSessionTest, ConnectFailsForWhatIsNoDatabaseAndCreatesNothing) {
  // The temporary ofstream is written and closed by the end of this statement, so the file is
  // complete before ConnectSqlite reads it.
  std::ofstream(folder_ / "notes.txt") << "This is plain text, not a database.\n";
  fs::create_directory(folder_ / "folder");
  const std::string missing = (folder_ / "missing.db").string();
  const std::string cases[] = {
      missing, (folder_ / "notes.txt").string(), (folder_ / "folder").string(), "", "/dev/null",
  };
  for (const auto& path : cases) {
    std::unique_ptr<Session> session;
    EXPECT_EQ(ConnectSqlite(path, &session, nullptr), kServiceNotResolved) << "'" << path << "'";
    EXPECT_EQ(session, nullptr) << "'" << path << "'";
  }
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(missing + "-journal"));
}

// Changes the working directory for one test and goes back afterwards.
class WorkingDirectory {
 public:
  // The old directory is saved before the change, and the destructor goes back to it when the
  // scope ends, even when an ASSERT leaves the test early. The working directory is shared by the
  // whole process.
  explicit WorkingDirectory(const fs::path& path) : previous_(fs::current_path()) {
    fs::current_path(path);
  }
  ~WorkingDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// A relative path resolves against the working directory, even for names such as "file:uri.db" and
// ":memory:". Each of the four copies holds the 3 rows made by SetUp, so count(*) gives "3" only
// if the file itself was opened.
TEST_F(SqliteSessionTest, RelativePathsAreFileNamesInTheWorkingDirectory) {
  fs::create_directory(folder_ / "sub");
  fs::copy_file(database_, folder_ / "sub" / "rel.db");
  // SQLite would read these as a URI and as an in-memory database.
  fs::copy_file(database_, folder_ / "file:uri.db");
  fs::copy_file(database_, folder_ / ":memory:");
  WorkingDirectory in_folder(folder_);
  for (const std::string path : {"sub/rel.db", "data.db", "file:uri.db", ":memory:"}) {
    std::unique_ptr<Session> session;
    ASSERT_EQ(ConnectSqlite(path, &session, nullptr), 0) << path;
    int open_status = 0;
    const FetchedRows fetched = Run(*session, "SELECT count(*) FROM t", &open_status);
    EXPECT_EQ(open_status, 0) << path;
    EXPECT_EQ(fetched.rows, (Rows{{"3"}})) << path;
  }
}

// The "sqlite:" prefix of the service text leads dbConnect to the SQLite backend with the rest as
// the file path. SetCurrentSchema returns 0 for a schema name that does not exist.
TEST_F(SqliteSessionTest, ServiceTextChoosesSqliteAndTheSchemaStepDoesNothing) {
  std::unique_ptr<Session> session;
  ASSERT_EQ(dbConnect("user", "secret", "sqlite:" + database_.string(), "VTSYSTEM", &session), 0);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->SetCurrentSchema("ANY_SCHEMA"), 0);
}

// FetchAll is asked for every slot (kColumnCount), not just the 3 items of the query. It gives 10
// as "10", 2.5 as "2.5" and the blob's bytes as "ABC". The NULL name becomes an empty slot and row
// status kNullItem, while the slots after the third stay empty.
TEST_F(SqliteSessionTest, DeliversItemsAsSqliteTextAndLeavesFurtherSlotsEmpty) {
  auto session = Connect();
  int item_count = 0;
  ASSERT_EQ(session->OpenQuery("SELECT id, name, amount FROM t ORDER BY id", &item_count), 0);
  EXPECT_EQ(item_count, 3);
  const FetchedRows fetched = FetchAll(*session, kColumnCount);
  EXPECT_EQ(fetched.end_status, kNoFurtherRow);
  // `empty_rest` holds kColumnCount - 3 empty strings, and `row` appends them so each expected row
  // is as wide as a fetched one.
  std::vector<std::string> empty_rest(kColumnCount - 3);
  auto row = [&](std::vector<std::string> items) {
    items.insert(items.end(), empty_rest.begin(), empty_rest.end());
    return items;
  };
  EXPECT_EQ(fetched.rows,
            (Rows{row({"1", "Anna", "10"}), row({"2", "", "2.5"}), row({"3", "Cem", "ABC"})}));
  EXPECT_EQ(fetched.row_statuses, (std::vector<int>{0, kNullItem, 0}));
}

// The limit is counted in bytes: 50 two-byte characters make exactly 100 and fit, one more byte
// makes 101 and fails the row with kItemTruncated. printf('%.101d', 7) pads to 101 digits and so
// fails as well.
TEST_F(SqliteSessionTest, ItemsUpToOneHundredBytesFitAndLongerOnesFailTheRow) {
  struct LengthCase {
    std::string expression;
    int want_status;
    std::string want_text;
  };
  const std::string ascii_100(100, 'x');
  std::string umlauts_100;  // 50 two-byte characters
  for (int i = 0; i < 50; ++i) umlauts_100 += "\xC3\xA4";
  const LengthCase cases[] = {
      {"'" + ascii_100 + "'", 0, ascii_100},
      {"'" + ascii_100 + "y'", kItemTruncated, ""},
      {"'" + umlauts_100 + "'", 0, umlauts_100},
      {"'" + umlauts_100 + "y'", kItemTruncated, ""},
      {"printf('%.101d', 7)", kItemTruncated, ""},
      {"x'41004243'", 0, "A"},  // a text ends at its first zero byte
  };
  auto session = Connect();
  for (const auto& c : cases) {
    int item_count = 0;
    // The constant 'a' comes first, so the expression under test is the second item and is read
    // with Slot(1).
    ASSERT_EQ(session->OpenQuery("SELECT 'a', " + c.expression, &item_count), 0) << c.expression;
    RowSlots slots;
    EXPECT_EQ(session->FetchRow(slots), c.want_status) << c.expression;
    if (c.want_status == 0) {
      EXPECT_EQ(slots.Slot(1), c.want_text) << c.expression;
    }
    // Each case closes its query before the next OpenQuery on the same session.
    EXPECT_EQ(session->CloseQuery(), 0);
  }
}

TEST_F(SqliteSessionTest, StatementsThatAreNoSingleQueryAreRefusedAndChangeNothing) {
  // The database bytes are taken before any statement is tried, to prove afterwards that nothing
  // was written.
  const std::string before = kelvador::testing::ReadWholeFile(database_.string());
  // The case built with length 31 keeps the zero byte and the DELETE after it. Its parts are 15 +
  // 1 + 15 bytes, so the statement handed over holds more than what the text shows up to the zero.
  const std::string cases[] = {
      "INSERT INTO t VALUES (4, 'Dora', 1)",
      "INSERT INTO t VALUES (4, 'Dora', 1) RETURNING id",
      "CREATE TABLE u(x)",
      "DELETE FROM t",
      "SELECT * FROM t; DELETE FROM t",
      "SELECT * FROM t; SELECT * FROM t",
      std::string("SELECT * FROM t\0; DELETE FROM t", 31),
      "PRAGMA user_version = 7",
      "PRAGMA journal_mode = WAL",
      "ATTACH 'other.db' AS other",
      "BEGIN",
      "",
      " ; -- nothing but a comment",
  };
  auto session = Connect();
  for (const auto& statement : cases) {
    // -1 is a sentinel: it must survive the refused open, showing OpenQuery writes no item count
    // when it returns kNotAQuery.
    int item_count = -1;
    EXPECT_EQ(session->OpenQuery(statement, &item_count), kNotAQuery) << statement;
    EXPECT_EQ(item_count, -1) << statement;
    RowSlots slots;
    // After a refused open no cursor exists, so FetchRow reports kInvalidCursor instead of a row.
    EXPECT_EQ(session->FetchRow(slots), kInvalidCursor) << statement;
  }
  // The session is closed before the file is read again, so anything it could have written has
  // reached the file.
  session.reset();
  EXPECT_EQ(kelvador::testing::ReadWholeFile(database_.string()), before);
  EXPECT_FALSE(fs::exists(folder_ / "other.db"));
  EXPECT_FALSE(fs::exists(folder_ / "data.db-wal"));
}

// Blanks, repeated semicolons and comments before or after the one query do not count as a second
// statement. A WITH clause in front of a SELECT is still a query.
TEST_F(SqliteSessionTest, OneQueryWithTrailingBlanksSemicolonsOrCommentsIsAccepted) {
  const std::string cases[] = {
      "SELECT id FROM t;",
      "  SELECT id FROM t ;; \n",
      "SELECT id FROM t; -- all rows\n",
      "/* header */ SELECT id FROM t /* end */",
      "WITH x AS (SELECT id FROM t) SELECT id FROM x",
  };
  auto session = Connect();
  for (const auto& statement : cases) {
    int open_status = 0;
    const FetchedRows fetched = Run(*session, statement, &open_status);
    EXPECT_EQ(open_status, 0) << statement;
    EXPECT_EQ(fetched.rows, (Rows{{"1"}, {"2"}, {"3"}})) << statement;
  }
}

TEST_F(SqliteSessionTest, StatementOfAnyLengthRunsWhole) {
  // Longer than any fixed statement store, with the deciding part at the end.
  const std::string statement = "SELECT name" + std::string(10000, ' ') + "FROM t WHERE id = 3";
  auto session = Connect();
  int open_status = 0;
  EXPECT_EQ(Run(*session, statement, &open_status).rows, (Rows{{"Cem"}}));
  EXPECT_EQ(open_status, 0);
}

// A misspelt keyword and an unknown function both map to kInvalidSqlStatement.
TEST_F(SqliteSessionTest, OtherOpenErrorsAreInvalidStatements) {
  struct ErrorCase {
    std::string statement;
    int want;
  };
  const ErrorCase cases[] = {
      {"SELEC id FROM t", kInvalidSqlStatement},
      {"SELECT no_such_function(id) FROM t", kInvalidSqlStatement},
  };
  auto session = Connect();
  for (const auto& c : cases) {
    int item_count = 0;
    EXPECT_EQ(session->OpenQuery(c.statement, &item_count), c.want) << c.statement;
  }
}

TEST_F(SqliteSessionTest, Utf8TextPassesByteForByte) {
  const std::string text =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xF0\x9F\x98\x80 \xE6\x97\xA5";
  // This adds table u to the database that SetUp already made, next to t.
  MakeDatabase(database_, "CREATE TABLE u(s TEXT); INSERT INTO u VALUES ('" + text + "');");
  auto session = Connect();
  int open_status = 0;
  EXPECT_EQ(Run(*session, "SELECT s, length(s) FROM u", &open_status).rows, (Rows{{text, "11"}}));
  EXPECT_EQ(open_status, 0);
}

}  // namespace
}  // namespace kelvador::db
