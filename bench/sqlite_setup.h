// The SQLite library set up as kelvador sets it up before its first connect
// (one thread per connection, no memory statistics), so that a floor pays no
// lock kelvador does not pay. In the ODBC floor this reaches the SQLite ODBC
// driver, which uses the same shared library.
#ifndef KELVADOR_BENCH_SQLITE_SETUP_H_
#define KELVADOR_BENCH_SQLITE_SETUP_H_

#include <sqlite3.h>

inline void SetUpSqliteAsKelvadorDoes() {
  sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

#endif  // KELVADOR_BENCH_SQLITE_SETUP_H_
