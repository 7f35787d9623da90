#ifndef KELVADOR_DB_ODBC_ODBC_CONNECT_H_
#define KELVADOR_DB_ODBC_ODBC_CONNECT_H_

#include <string>

namespace kelvador::db {

// The connection string handed to the driver: `connection` as given, and when
// `login` is not empty ";UID={login};PWD={password}" after it, each value in
// braces (a "}" inside doubled) so that ";" or "=" in it stay part of it.
std::string OdbcConnectionText(const std::string& connection, const std::string& login,
                               const std::string& password);

// How long the driver is asked to wait for the login when nothing else is said.
inline constexpr int kDefaultLoginTimeoutSeconds = 60;

// The login timeout for a connection string: the value of its LoginTimeout
// attribute (any letter case, a whole number of seconds, 0 for the driver's
// own limit or none) when it has a valid one, else 60.
int OdbcLoginTimeoutSeconds(const std::string& connection);

}  // namespace kelvador::db

#endif  // KELVADOR_DB_ODBC_ODBC_CONNECT_H_
