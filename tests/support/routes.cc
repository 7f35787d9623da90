/*
 * Maps route names to Route objects: each of the four names picks the SQLite or PostgreSQL
 * factory, with or without ODBC, and test names replace hyphens with underscores.
 */
#include "support/routes.h"

#include <stdexcept>

namespace kelvador::testing {

std::unique_ptr<Route> MakeSqliteRoute(bool through_odbc);
std::unique_ptr<Route> MakePostgresqlRoute(bool through_odbc);

std::vector<std::string> RouteNames() {
  return {"sqlite", "postgresql", "odbc-postgresql", "odbc-sqlite"};
}

// googletest allows only letters, digits and underscores in parameter names.
std::string RouteTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

std::unique_ptr<Route> MakeRoute(const std::string& name) {
  if (name == "sqlite") return MakeSqliteRoute(false);
  if (name == "odbc-sqlite") return MakeSqliteRoute(true);
  if (name == "postgresql") return MakePostgresqlRoute(false);
  if (name == "odbc-postgresql") return MakePostgresqlRoute(true);
  // A name outside RouteNames throws instead of returning null.
  throw std::invalid_argument("unknown route " + name);
}

}  // namespace kelvador::testing
