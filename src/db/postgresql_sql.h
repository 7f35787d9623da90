#ifndef KELVADOR_DB_POSTGRESQL_SQL_H_
#define KELVADOR_DB_POSTGRESQL_SQL_H_

// The SQL texts sent to PostgreSQL, natively and through ODBC alike. Needs no
// client library.

#include <string>
#include <string_view>

namespace kelvador::db {

// The schema name as PostgreSQL knows it: unquoted names fold to lower case.
std::string PostgresqlSchemaName(std::string_view schema);

// A query that makes the schema named by the parameter `placeholder` ("$1"
// for libpq, "?" for ODBC) the search path; it returns one row when the schema
// exists and none when it does not.
std::string PostgresqlSetSchemaQuery(std::string_view placeholder);

// Makes every later transaction of the session read-only.
inline constexpr const char* kPostgresqlReadOnlySession =
    "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY";

}  // namespace kelvador::db

#endif  // KELVADOR_DB_POSTGRESQL_SQL_H_
