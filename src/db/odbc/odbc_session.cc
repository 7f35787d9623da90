/*
 * Runs queries and statement descriptions over an ODBC connection, holding at most one statement
 * handle at a time. Each operation that starts a statement first closes any open one, allocates a
 * fresh handle and frees it again when it fails or finishes, so queries, descriptions and helper
 * statements never overlap. OpenQuery binds every column, column-wise, into one block of text
 * buffers holding kRowsPerFetch rows. FetchRow hands those rows out one at a time, fetches a new
 * block only when the last one is used up, and remembers the end or error status so later calls
 * repeat it.
 */
#include "db/odbc/odbc_session.h"

#include "db/odbc/odbc_diagnostic.h"
#include "db/postgresql_sql.h"
#include "kelvador/status.h"

namespace kelvador::db {
namespace {

// A length over kSlotSize in FetchRow therefore means the driver had to cut the value to fit this
// buffer.
constexpr SQLLEN kBufferSize = kSlotSize + 1;  // 100 characters and the ending zero

SQLCHAR* Text(const std::string& text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// The statement that makes `schema` current on Oracle.
std::string OracleSchemaStatement(std::string_view schema) {
  return "ALTER SESSION SET CURRENT_SCHEMA=" + std::string(schema);
}

// How the driver behind `database` describes a prepared statement.
std::string OdbcDescribeNote(OdbcDatabase database) {
  switch (database) {
    case OdbcDatabase::kSqlite:
      return "the SQLite ODBC driver prepared and described the statement without running it";
    case OdbcDatabase::kPostgresql:
      return "psqlODBC described the statement through the server without running it";
    default:
      return "the ODBC driver described the prepared statement; a driver that cannot describe "
             "unrun may run it to do so, on this read-only connection";
  }
}

// The most an item's text can hold as the driver declares it: characters for
// character types, else the display size in bytes; none for long types and
// for sizes a driver gives when it does not know (SQL_NO_TOTAL, or 0).
void SetDeclaredSize(SQLSMALLINT type, SQLULEN column_size, SQLLEN display_size,
                     ItemDescription* item) {
  // Sizes of 1 << 20 or more are taken as a driver's way of saying the size is unknown, and the
  // item is left unsized.
  constexpr SQLULEN kUnknownOver = 1 << 20;
  switch (type) {
    // Long types never get a size, so they end up in the grouped unsized finding.
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_LONGVARBINARY:
      return;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
      // Character types count characters; the findings later scale these by the widest character.
      if (column_size > 0 && column_size < kUnknownOver) {
        item->declared_size = static_cast<int>(column_size);
        item->size_in_characters = true;
      }
      return;
    default:
      // Other types use the display size as bytes. For example, a display size of 11 gives 11
      // bytes.
      if (display_size > 0 && static_cast<SQLULEN>(display_size) < kUnknownOver) {
        item->declared_size = static_cast<int>(display_size);
      }
  }
}

}  // namespace

// Closes the statement before disconnecting, and frees the connection handle before the
// environment it was allocated from.
OdbcSession::~OdbcSession() {
  CloseQuery();
  SQLDisconnect(connection_);
  SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

// Reads the diagnostic from `handle`, maps it to a status for this database and passes everything
// to Fail, whose status is returned.
int OdbcSession::FailWithDiagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  const OdbcDiagnostic diagnostic = ReadOdbcDiagnostic(type, handle);
  return Fail(OdbcStatus(diagnostic, database_), diagnostic.sqlstate, diagnostic.native_error,
              diagnostic.message);
}

int OdbcSession::StatementStatus() { return FailWithDiagnostic(SQL_HANDLE_STMT, statement_); }

int OdbcSession::AllocateStatement() {
  // On failure the handle is reset to null, so CloseQuery and FetchRow treat the session as having
  // no statement.
  if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_))) return 0;
  statement_ = SQL_NULL_HSTMT;
  return FailWithDiagnostic(SQL_HANDLE_DBC, connection_);
}

// On success the statement stays prepared and open for the caller to describe or execute. On
// failure it is freed before returning.
int OdbcSession::PrepareStatement(const std::string& statement, SQLSMALLINT* columns) {
  CloseQuery();
  if (const int status = AllocateStatement(); status != 0) return status;
  if (SQL_SUCCEEDED(SQLPrepare(statement_, Text(statement), SQL_NTS)) &&
      SQL_SUCCEEDED(SQLNumResultCols(statement_, columns))) {
    return 0;
  }
  // The status must be read before CloseQuery, because the diagnostic lives on the statement
  // handle that is about to be freed.
  const int status = StatementStatus();
  CloseQuery();
  return status;
}

int OdbcSession::ExecuteDirect(const std::string& text) {
  CloseQuery();
  if (const int status = AllocateStatement(); status != 0) return status;
  const SQLRETURN result = SQLExecDirect(statement_, Text(text), SQL_NTS);
  // SQL_NO_DATA, which a statement that touches no rows may return, counts as success.
  const int status = SQL_SUCCEEDED(result) || result == SQL_NO_DATA ? 0 : StatementStatus();
  CloseQuery();
  return status;
}

int OdbcSession::MakeReadOnly() { return ExecuteDirect(kPostgresqlReadOnlySession); }

int OdbcSession::SetCurrentSchema(std::string_view schema) {
  switch (database_) {
    case OdbcDatabase::kOracle:
      return ExecuteDirect(OracleSchemaStatement(schema));
    case OdbcDatabase::kPostgresql:
      return SetPostgresqlSearchPath(schema);
    default:
      return 0;  // no schemas to choose from, as with SQLite natively
  }
}

int OdbcSession::SetPostgresqlSearchPath(std::string_view schema) {
  // As natively: the path is set only when the schema exists; the name is a
  // parameter and quoted by the server.
  CloseQuery();
  // `name` must stay alive until SQLExecDirect, because the bound parameter points into its
  // buffer. Its length is passed both as the buffer length and as the indicator.
  std::string name = PostgresqlSchemaName(schema);
  if (const int status = AllocateStatement(); status != 0) return status;
  SQLLEN name_length = static_cast<SQLLEN>(name.size());
  SQLRETURN result =
      SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, name.size() + 1, 0,
                       const_cast<char*>(name.c_str()), name_length, &name_length);
  if (SQL_SUCCEEDED(result)) {
    result = SQLExecDirect(statement_, Text(PostgresqlSetSchemaQuery("?")), SQL_NTS);
  }
  // The query returns a row when the schema exists. No row means it does not exist, and that
  // becomes kSchemaNotFound.
  if (SQL_SUCCEEDED(result)) result = SQLFetch(statement_);
  int status = 0;
  if (result == SQL_NO_DATA) {
    status = Fail(kSchemaNotFound, "", 0, "schema \"" + name + "\" does not exist");
  } else if (!SQL_SUCCEEDED(result)) {
    status = StatementStatus();
  }
  CloseQuery();
  return status;
}

int OdbcSession::OpenQuery(const std::string& statement, int* item_count) {
  // Describe before executing: a statement without result columns is refused
  // unrun.
  SQLSMALLINT columns = 0;
  if (const int status = PrepareStatement(statement, &columns); status != 0) return status;
  // Zero columns means a statement with no result set, and more than kColumnCount cannot fit the
  // slots. Both are refused before anything is executed.
  if (columns <= 0 || columns > kColumnCount) {
    CloseQuery();
    return columns <= 0 ? Fail(kNotAQuery, "", 0, "the statement returns no rows")
                        : Fail(kTooManyItems, "", 0, "the select list has more than 30 items");
  }

  item_count_ = columns;
  // Column-wise layout: column i owns kRowsPerFetch consecutive buffers of kBufferSize bytes, so
  // row r of column i starts at (i * kRowsPerFetch + r) * kBufferSize. lengths_ uses the same
  // index without the buffer size.
  text_.assign(static_cast<std::size_t>(columns) * kRowsPerFetch * kBufferSize, 0);
  lengths_.assign(static_cast<std::size_t>(columns) * kRowsPerFetch, 0);
  row_statuses_.assign(kRowsPerFetch, 0);
  // The driver writes through the status and count pointers on every SQLFetch. row_statuses_ and
  // rows_fetched_ must therefore stay in place, and not be reassigned, while the statement is
  // open.
  bool bound =
      SQL_SUCCEEDED(SQLSetStmtAttr(statement_, SQL_ATTR_ROW_BIND_TYPE,
                                   reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) &&
      SQL_SUCCEEDED(
          SQLSetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kRowsPerFetch)), 0)) &&
      SQL_SUCCEEDED(SQLSetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, row_statuses_.data(), 0)) &&
      SQL_SUCCEEDED(SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, &rows_fetched_, 0));
  for (int i = 0; bound && i < columns; ++i) {
    bound = SQL_SUCCEEDED(
        SQLBindCol(statement_, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR,
                   &text_[static_cast<std::size_t>(i) * kRowsPerFetch * kBufferSize], kBufferSize,
                   &lengths_[static_cast<std::size_t>(i) * kRowsPerFetch]));
  }
  // A bind failure or an execute failure reports the statement's diagnostic and frees the
  // statement.
  if (!bound || !SQL_SUCCEEDED(SQLExecute(statement_))) {
    const int status = StatementStatus();
    CloseQuery();
    return status;
  }
  // Clears any remembered end, so the first FetchRow fetches a block.
  end_status_ = 0;
  *item_count = columns;
  return 0;
}

int OdbcSession::DescribeStatement(const std::string& statement,
                                   StatementDescription* description) {
  SQLSMALLINT columns = 0;
  if (const int status = PrepareStatement(statement, &columns); status != 0) return status;
  StatementDescription described;
  described.described = true;
  // This is only a first answer; for PostgreSQL it is replaced below by the cursor test.
  described.is_query = columns > 0;
  // The driver converts to the client's character set without naming it;
  // counting every character as the widest UTF-8 one never says too little.
  described.max_bytes_per_character = 4;
  described.note = OdbcDescribeNote(database_);
  for (SQLUSMALLINT column = 1; column <= columns; ++column) {
    SQLCHAR name[256] = {};
    SQLSMALLINT name_length = 0;
    SQLSMALLINT type = 0;
    SQLULEN column_size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    // A single column that cannot be described fails the whole description.
    if (!SQL_SUCCEEDED(SQLDescribeCol(statement_, column, name, sizeof name, &name_length, &type,
                                      &column_size, &digits, &nullable))) {
      const int status = StatementStatus();
      CloseQuery();
      return status;
    }
    char type_name[128] = {};
    SQLSMALLINT type_name_length = 0;
    SQLLEN display_size = 0;
    // The type name and display size are best effort: a failure leaves an empty name, which falls
    // back to "SQL type" and the number, and a zero display size, which leaves a non-character
    // item unsized.
    SQLColAttribute(statement_, column, SQL_DESC_TYPE_NAME, type_name, sizeof type_name,
                    &type_name_length, nullptr);
    SQLColAttribute(statement_, column, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display_size);
    ItemDescription& item = described.items.emplace_back();
    item.name = reinterpret_cast<const char*>(name);
    item.type = type_name[0] != '\0' ? type_name : "SQL type " + std::to_string(type);
    SetDeclaredSize(type, column_size, display_size, &item);
  }
  // The prepared statement is freed before the cursor check, because that check runs a statement
  // of its own.
  CloseQuery();
  if (database_ == OdbcDatabase::kPostgresql && columns > 0) {
    const int status = DeclarePostgresqlCursorFor(statement);
    // A syntax error or an unsupported feature is the refusal of a statement
    // that is no plain query; anything else failed to describe.
    const std::string& sqlstate = LastError().sqlstate;
    // Only these two SQLSTATEs mark a statement as no query; any other failure aborts the
    // description.
    if (status != 0 && sqlstate != "42601" && sqlstate != "0A000") return status;
    // A statement that has result columns but cannot be declared as a cursor is thus reported as
    // no query.
    described.is_query = status == 0;
  }
  *description = std::move(described);
  return 0;
}

int OdbcSession::DeclarePostgresqlCursorFor(const std::string& statement) {
  // As natively: a cursor can be declared only for a plain query, and only
  // inside a transaction, which is rolled back; nothing runs.
  if (!SQL_SUCCEEDED(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) {
    return FailWithDiagnostic(SQL_HANDLE_DBC, connection_);
  }
  const int status = ExecuteDirect("DECLARE kelvador_check NO SCROLL CURSOR FOR " + statement);
  // The rollback and the return to autocommit run whatever the declare returned, so the connection
  // leaves in autocommit mode. Their own results do not change the returned status.
  SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
  SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                    reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  return status;
}

int OdbcSession::FetchRow(RowSlots& slots) {
  if (statement_ == SQL_NULL_HSTMT) return Fail(kInvalidCursor, "", 0, "no query is open");
  // A new block is fetched only once every row of the last block has been handed out.
  if (next_row_ >= rows_fetched_) {
    // Once the end or an error has been seen, it is returned again without calling the driver.
    if (end_status_ != 0) return end_status_;
    rows_fetched_ = 0;
    next_row_ = 0;
    const SQLRETURN result = SQLFetch(statement_);
    // SQL_SUCCESS_WITH_INFO comes with items that did not fit; the lengths
    // below tell which rows they are in.
    if (result == SQL_NO_DATA || (SQL_SUCCEEDED(result) && rows_fetched_ == 0)) {
      end_status_ = kNoFurtherRow;
      return end_status_;
    }
    if (!SQL_SUCCEEDED(result)) {
      end_status_ = StatementStatus();
      return end_status_;
    }
  }
  const SQLULEN row = next_row_++;
  // A row the driver flagged as failed is refused, but next_row_ has already advanced, so the next
  // call moves on to the following row.
  if (row_statuses_[row] == SQL_ROW_ERROR) {
    return Fail(kInvalidSqlStatement, "", 0, "the driver could not read the row");
  }
  // All items are checked before any slot is set, so a truncated row leaves the slots as they
  // were.
  for (int i = 0; i < item_count_; ++i) {
    const SQLLEN length = lengths_[static_cast<std::size_t>(i) * kRowsPerFetch + row];
    // For example, a 160-byte value reports length 160 while only 100 bytes sit in the buffer.
    // SQL_NO_TOTAL means the driver could not tell the length and is treated the same way.
    if (length == SQL_NO_TOTAL || length > kSlotSize) {
      return Fail(kItemTruncated, "", 0,
                  "item " + std::to_string(i + 1) + " of the row is longer than 100 bytes");
    }
  }
  int status = 0;
  for (int i = 0; i < item_count_; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * kRowsPerFetch + row;
    if (lengths_[at] == SQL_NULL_DATA) {
      slots.SetEmpty(i);
      // Any NULL item makes the row's status kNullItem, which the FetchRow wrapper turns into 0.
      status = kNullItem;
    } else {
      // The bound buffers keep the row until the next block is fetched.
      slots.View(i, &text_[at * kBufferSize], static_cast<std::size_t>(lengths_[at]),
                 /*may_hold_zero=*/true);
    }
  }
  return status;
}

// Resets the fetch state even when no statement is open, so it can be called at any point before a
// new statement. It always returns 0.
int OdbcSession::CloseQuery() {
  if (statement_ != SQL_NULL_HSTMT) {
    SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    statement_ = SQL_NULL_HSTMT;
  }
  item_count_ = 0;
  rows_fetched_ = 0;
  next_row_ = 0;
  end_status_ = 0;
  return 0;
}

}  // namespace kelvador::db
