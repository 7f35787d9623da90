// The SQLite backend: "sqlite:PATH" opens the database file PATH read-only.
#include <sqlite3.h>

#include <climits>
#include <memory>
#include <string>

#include "db/backends.h"
#include "db/sqlite/sqlite_status.h"
#include "kelvador/row_slots.h"
#include "kelvador/status.h"
#include "platform/file_status.h"

namespace kelvador::db {
namespace {

// How long a read waits for a writer in another process to release its lock
// before the statement fails with -900.
constexpr int kBusyTimeoutMs = 5000;

// Finalizes a statement when it goes out of scope.
struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// Closes a connection when it goes out of scope.
struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using ConnectionHandle = std::unique_ptr<sqlite3, ConnectionCloser>;

// True when nothing but blanks, semicolons and comments follows the first
// statement, i.e. `text` holds exactly one statement. Later statements are
// only prepared to recognise them, never run.
bool OnlyOneStatement(sqlite3* db, const char* tail, const char* end) {
  while (tail < end) {
    sqlite3_stmt* extra = nullptr;
    const char* next = nullptr;
    const int result = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &extra, &next);
    sqlite3_finalize(extra);
    // A further statement, text SQLite cannot parse, or an embedded zero byte
    // (where SQLite stops reading, so `next` does not move on).
    if (result != SQLITE_OK || extra != nullptr || next == tail) return false;
    tail = next;
  }
  return true;
}

// The n of a character type declared as NAME(n) (VARCHAR(20), CHAR(8),
// NVARCHAR(40)), else kNoDeclaredSize: SQLite types declare no sizes of their own.
int DeclaredCharacters(const std::string& type) {
  std::string upper = type;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::size_t open = upper.find('(');
  if (open == std::string::npos || upper.find("CHAR") >= open || upper.back() != ')') {
    return kNoDeclaredSize;
  }
  int characters = 0;
  for (std::size_t i = open + 1; i + 1 < upper.size(); ++i) {
    if (upper[i] == ' ') continue;
    if (upper[i] < '0' || upper[i] > '9' || characters > 100000) return kNoDeclaredSize;
    characters = characters * 10 + (upper[i] - '0');
  }
  return characters > 0 ? characters : kNoDeclaredSize;
}

class SqliteSession final : public Session {
 public:
  explicit SqliteSession(ConnectionHandle db) : db_(std::move(db)) {}

  // SQLite has no schemas.
  int SetCurrentSchema(std::string_view) override { return 0; }

  int OpenQuery(const std::string& statement, int* item_count) override {
    CloseQuery();
    StatementHandle query;
    bool is_query = false;
    if (const int status = Prepare(statement, &query, &is_query); status != 0) return status;
    // Nothing is executed unless the text is exactly one statement that only
    // reads and returns rows; the read-only connection is a second guard.
    if (!is_query) {
      return Fail(kNotAQuery, "", 0, "the statement is not exactly one query that only reads");
    }
    const int count = sqlite3_column_count(query.get());
    if (count > kColumnCount) {
      return Fail(kTooManyItems, "", 0, "the select list has more than 30 items");
    }
    query_ = std::move(query);
    item_count_ = count;
    end_status_ = 0;
    *item_count = count;
    return 0;
  }

  int DescribeStatement(const std::string& statement, StatementDescription* description) override {
    CloseQuery();
    StatementHandle query;
    bool is_query = false;
    if (const int status = Prepare(statement, &query, &is_query); status != 0) return status;
    *description = StatementDescription{};
    description->described = true;
    description->is_query = is_query;
    // SQLite hands every text out in UTF-8, whatever the file holds.
    description->client_encoding = "UTF-8";
    description->max_bytes_per_character = 4;
    description->note =
        "SQLite prepared the statement; it keeps no sizes, and a size in a "
        "declared type is not enforced";
    const int count = query == nullptr ? 0 : sqlite3_column_count(query.get());
    for (int item = 0; item < count; ++item) {
      const char* name = sqlite3_column_name(query.get(), item);
      const char* type = sqlite3_column_decltype(query.get(), item);
      ItemDescription& described = description->items.emplace_back();
      described.name = name != nullptr ? name : "";
      described.type = type != nullptr ? type : "(expression)";
      described.declared_size = DeclaredCharacters(described.type);
      described.size_in_characters = described.declared_size != kNoDeclaredSize;
    }
    return 0;
  }

  int FetchRow(RowSlots& slots) override {
    if (query_ == nullptr) return Fail(kInvalidCursor, "", 0, "no query is open");
    // After the last row or an error the query stays finished: stepping again
    // would silently start it over.
    if (end_status_ != 0) return end_status_;
    sqlite3_stmt* query = query_.get();
    const int result = sqlite3_step(query);
    if (result != SQLITE_ROW) {
      end_status_ = result == SQLITE_DONE ? kNoFurtherRow : FailWithDatabaseError();
      return end_status_;
    }
    // Every item is converted and measured before any slot is touched, so a
    // row with an item over 100 bytes leaves the slots as they were.
    const unsigned char* texts[kColumnCount];
    int lengths[kColumnCount];
    for (int item = 0; item < item_count_; ++item) {
      // SQLite converts every value to text itself (numbers, blobs as bytes).
      // A text stays where SQLite put it until the next step, whatever is
      // asked of the other items.
      texts[item] = sqlite3_column_text(query, item);
      if (texts[item] == nullptr && sqlite3_errcode(db_.get()) == SQLITE_NOMEM) {
        end_status_ = FailWithDatabaseError();
        return end_status_;
      }
      lengths[item] = texts[item] != nullptr ? sqlite3_column_bytes(query, item) : 0;
      if (lengths[item] > kSlotSize) {
        return Fail(kItemTruncated, "", 0,
                    "item " + std::to_string(item + 1) + " of the row is longer than 100 bytes");
      }
    }
    int status = 0;
    for (int item = 0; item < item_count_; ++item) {
      if (texts[item] == nullptr) {
        slots.SetEmpty(item);
        status = kNullItem;
      } else {
        slots.View(item, reinterpret_cast<const char*>(texts[item]),
                   static_cast<std::size_t>(lengths[item]), /*may_hold_zero=*/true);
      }
    }
    return status;
  }

  int CloseQuery() override {
    // Ending the statement reports nothing new: its errors came from the step.
    query_.reset();
    item_count_ = 0;
    end_status_ = 0;
    return 0;
  }

 private:
  ConnectionHandle db_;
  StatementHandle query_;
  int item_count_ = 0;
  int end_status_ = 0;  // 1403 or the error that ended the open query, else 0

  // Prepares the first statement of `statement` into `*query` (null for text
  // without one) and tells whether the text is exactly one statement that only
  // reads and returns rows. 0, or the status of failing to prepare it.
  int Prepare(const std::string& statement, StatementHandle* query, bool* is_query) {
    *is_query = false;
    if (statement.size() >= static_cast<std::size_t>(INT_MAX)) {
      return Fail(kInvalidSqlStatement, "", 0, "the statement is too long");
    }
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    const char* end = statement.data() + statement.size();
    const int result = sqlite3_prepare_v2(db_.get(), statement.data(),
                                          static_cast<int>(statement.size()), &prepared, &tail);
    query->reset(prepared);
    if (result != SQLITE_OK) return FailWithDatabaseError();
    *is_query = prepared != nullptr && OnlyOneStatement(db_.get(), tail, end) &&
                sqlite3_stmt_readonly(prepared) && sqlite3_column_count(prepared) > 0;
    return 0;
  }

  // Records the connection's latest error and returns its status.
  int FailWithDatabaseError() {
    return Fail(SqliteStatus(db_.get()), "", sqlite3_extended_errcode(db_.get()),
                sqlite3_errmsg(db_.get()));
  }
};

// Reads the schema once, so that a file that is not a database (or cannot be
// read) fails at connect rather than at the first query.
bool ReadsAsDatabase(sqlite3* db) {
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master LIMIT 1", -1, &prepared, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(prepared);
    return false;
  }
  StatementHandle probe(prepared);
  const int result = sqlite3_step(probe.get());
  return result == SQLITE_ROW || result == SQLITE_DONE;
}

}  // namespace

int ConnectSqlite(const std::string& path, std::unique_ptr<Session>* session, SessionError* error) {
  // Only regular files (or links to them): a directory, a FIFO or a device is
  // no database, and reading a FIFO would block the run.
  if (!IsRegularFile(path)) {
    return ConnectFailure(kServiceNotResolved, error, "", 0,
                          "\"" + path + "\" is no regular file that can be read");
  }
  // SQLite reads names starting with "file:" as URIs and ":memory:" as an
  // in-memory database; "./" keeps a relative PATH a plain file name.
  const std::string file_name = path.front() == '/' ? path : "./" + path;
  sqlite3* opened = nullptr;
  const int result = sqlite3_open_v2(file_name.c_str(), &opened,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  ConnectionHandle db(opened);
  if (result == SQLITE_OK) {
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    if (ReadsAsDatabase(db.get())) {
      *session = std::make_unique<SqliteSession>(std::move(db));
      return 0;
    }
  }
  if (db == nullptr) {
    return ConnectFailure(kServiceNotResolved, error, "", result, sqlite3_errstr(result));
  }
  return ConnectFailure(kServiceNotResolved, error, "", sqlite3_extended_errcode(db.get()),
                        sqlite3_errmsg(db.get()));
}

}  // namespace kelvador::db
