// The fetch-only floor for ODBC: runs one query through the driver manager
// and fetches its rows in arrays bound column-wise as character data (101-byte
// buffers, as an extraction binds them), writing nothing. Its time is what the
// driver and the database allow with the data source's own options.
//
// Usage: bench_odbc_floor CONNECTION-STRING STATEMENT [ROWS-PER-FETCH]
// CONNECTION-STRING as kelvador connects, e.g. "DSN=name;UID=login;PWD=pass".
// ROWS-PER-FETCH defaults to 512 and is at least 512. Prints
// "<rows> rows, <bytes> bytes, <rows per second> rows/s" on standard output;
// exit status 0 when the query ran to its end, 1 otherwise (the driver's
// message on standard error).
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef BENCH_SQLITE_SETUP
#include "sqlite_setup.h"
#endif

namespace {

constexpr SQLLEN kBufferSize = 101;  // 100 characters and the ending zero
constexpr SQLULEN kMinimumRowsPerFetch = 512;

void PrintDiagnostic(const char* what, SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0};
  SQLCHAR message[1024] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(
          SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) {
    std::fprintf(stderr, "%s failed\n", what);
    return;
  }
  std::fprintf(stderr, "%s failed: %s %s\n", what, state, message);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s CONNECTION-STRING STATEMENT [ROWS-PER-FETCH]\n", argv[0]);
    return 2;
  }
  SQLULEN rows_per_fetch = kMinimumRowsPerFetch;
  if (argc == 4) rows_per_fetch = std::strtoull(argv[3], nullptr, 10);
  if (rows_per_fetch < kMinimumRowsPerFetch) {
    std::fprintf(stderr, "ROWS-PER-FETCH must be at least %llu\n",
                 static_cast<unsigned long long>(kMinimumRowsPerFetch));
    return 2;
  }
#ifdef BENCH_SQLITE_SETUP
  SetUpSqliteAsKelvadorDoes();
#endif
  const auto start = std::chrono::steady_clock::now();

  SQLHENV environment = SQL_NULL_HENV;
  SQLHDBC connection = SQL_NULL_HDBC;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
  // The same request kelvador makes; drivers that do not know it ignore it.
  SQLSetConnectAttr(connection, SQL_ATTR_ACCESS_MODE,
                    reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  SQLSMALLINT out_length = 0;
  if (!SQL_SUCCEEDED(SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(argv[1]),
                                      SQL_NTS, nullptr, 0, &out_length, SQL_DRIVER_NOPROMPT))) {
    PrintDiagnostic("connect", SQL_HANDLE_DBC, connection);
    return 1;
  }
  SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);

  // Binding needs the column count, so the statement is prepared first.
  SQLSMALLINT columns = 0;
  if (!SQL_SUCCEEDED(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(argv[2]), SQL_NTS)) ||
      !SQL_SUCCEEDED(SQLNumResultCols(statement, &columns)) || columns <= 0) {
    PrintDiagnostic("prepare", SQL_HANDLE_STMT, statement);
    return 1;
  }
  const std::size_t item_count = static_cast<std::size_t>(columns);
  std::vector<char> text(item_count * rows_per_fetch * kBufferSize);
  std::vector<SQLLEN> lengths(item_count * rows_per_fetch);
  SQLULEN rows_fetched = 0;
  bool bound =
      SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE,
                                   reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) &&
      SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE,
                                   reinterpret_cast<SQLPOINTER>(rows_per_fetch), 0)) &&
      SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &rows_fetched, 0));
  for (std::size_t i = 0; bound && i < item_count; ++i) {
    bound = SQL_SUCCEEDED(SQLBindCol(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR,
                                     &text[i * rows_per_fetch * kBufferSize], kBufferSize,
                                     &lengths[i * rows_per_fetch]));
  }
  if (!bound || !SQL_SUCCEEDED(SQLExecute(statement))) {
    PrintDiagnostic("execute", SQL_HANDLE_STMT, statement);
    return 1;
  }

  std::uint64_t rows = 0;
  std::uint64_t bytes = 0;
  unsigned checksum = 0;  // keeps the compiler from dropping the reads
  SQLRETURN result;
  while (SQL_SUCCEEDED(result = SQLFetch(statement)) && rows_fetched > 0) {
    for (std::size_t i = 0; i < item_count; ++i) {
      for (SQLULEN r = 0; r < rows_fetched; ++r) {
        const SQLLEN length = lengths[i * rows_per_fetch + r];
        if (length <= 0) continue;  // empty or NULL
        const SQLLEN held = length < kBufferSize ? length : kBufferSize - 1;
        checksum +=
            static_cast<unsigned char>(text[(i * rows_per_fetch + r) * kBufferSize + held - 1]);
        bytes += static_cast<std::uint64_t>(held);
      }
    }
    rows += rows_fetched;
  }
  const bool complete = result == SQL_NO_DATA || SQL_SUCCEEDED(result);
  if (!complete) PrintDiagnostic("fetch", SQL_HANDLE_STMT, statement);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  SQLDisconnect(connection);
  SQLFreeHandle(SQL_HANDLE_DBC, connection);
  SQLFreeHandle(SQL_HANDLE_ENV, environment);

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu rows, %llu bytes, %.0f rows/s (%u)\n", static_cast<unsigned long long>(rows),
              static_cast<unsigned long long>(bytes), seconds > 0 ? rows / seconds : 0.0, checksum);
  return complete ? 0 : 1;
}
