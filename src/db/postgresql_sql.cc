/*
 * Builds the PostgreSQL texts for the schema step: the name folded to lower case, and a query that
 * sets search_path from a bound parameter.
 */
#include "db/postgresql_sql.h"

namespace kelvador::db {

std::string PostgresqlSchemaName(std::string_view schema) {
  std::string folded(schema);
  for (char& c : folded) {
    // Only ASCII A to Z are folded; every other byte is kept as it is.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::string PostgresqlSetSchemaQuery(std::string_view placeholder) {
  return "SELECT pg_catalog.set_config('search_path', pg_catalog.quote_ident(nspname), false) "
         "FROM pg_catalog.pg_namespace WHERE nspname = " +
         std::string(placeholder);
}

}  // namespace kelvador::db
