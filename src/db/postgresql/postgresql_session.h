#ifndef KELVADOR_DB_POSTGRESQL_POSTGRESQL_SESSION_H_
#define KELVADOR_DB_POSTGRESQL_POSTGRESQL_SESSION_H_

#include <libpq-fe.h>

#include <string>
#include <string_view>

#include "db/session.h"
#include "kelvador/status.h"

namespace kelvador::db {

// A libpq connection. The query runs inside a read-only transaction in
// libpq's single-row mode: rows are handed out as they arrive, one result of
// one row at a time, so memory stays flat however many rows the query returns.
// Owns the connection and closes it when it goes.
class PostgresqlSession final : public Session {
 public:
  explicit PostgresqlSession(PGconn* connection) : connection_(connection) {}
  ~PostgresqlSession() override;
  PostgresqlSession(const PostgresqlSession&) = delete;
  PostgresqlSession& operator=(const PostgresqlSession&) = delete;

  // Sets search_path to `schema` folded to lower case; -1435 when no such
  // schema exists (search_path is then unchanged).
  int SetCurrentSchema(std::string_view schema) override;
  // BEGIN READ ONLY, prepare and describe the statement: no result columns
  // -1003, more than 30 -1007, both without running it; then start it in
  // single-row mode. Any failure leaves no transaction open.
  int OpenQuery(const std::string& statement, int* item_count) override;
  // Inside BEGIN READ ONLY: prepares and describes the statement, names each
  // item's type, and tells a query from anything else by declaring (not
  // opening) a cursor for it; then rolls back. Never runs the statement.
  int DescribeStatement(const std::string& statement, StatementDescription* description) override;
  int FetchRow(RowSlots& slots) override;
  // Cancels rows not yet read and ends the transaction; 0 or the status of that.
  int CloseQuery() override;

 private:
  void EndStream();       // reads what is left of the running query
  void ReleaseRow();      // frees the row the slots point into
  // Records the error of `result` (or of the connection when it holds none)
  // and returns its status.
  int FailWith(const PGresult* result);
  int Execute(const char* command);  // runs a command without result rows
  // 0 when a cursor can be declared for `statement` (a plain query), else the
  // status of the refusal; runs nothing. Needs an open transaction.
  // Closes an open query, begins a read-only transaction and has the server
  // prepare and describe `statement`; 0 with `*description` to be cleared by
  // the caller, or the failure's status with nothing open.
  int PrepareAndDescribe(const std::string& statement, PGresult** description);
  int DeclareCursorFor(const std::string& statement);
  // The server's name for the type `oid` with modifier `typmod`; empty when
  // it cannot say.
  std::string TypeName(Oid oid, int typmod);

  PGconn* connection_;
  int item_count_ = 0;
  bool in_transaction_ = false;
  bool open_ = false;       // OpenQuery succeeded and CloseQuery has not run
  bool streaming_ = false;  // the query runs and its rows are not all read
  int end_status_ = kNoFurtherRow;  // what ended the stream of the open query
  PGresult* row_ = nullptr;  // the last row delivered; its slots point into it
};

}  // namespace kelvador::db

#endif  // KELVADOR_DB_POSTGRESQL_POSTGRESQL_SESSION_H_
