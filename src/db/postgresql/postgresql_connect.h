#ifndef KELVADOR_DB_POSTGRESQL_POSTGRESQL_CONNECT_H_
#define KELVADOR_DB_POSTGRESQL_POSTGRESQL_CONNECT_H_

#include <string_view>

namespace kelvador::db {

// How long a connect may wait for the server when nothing sets connect_timeout.
inline constexpr int kDefaultConnectTimeoutSeconds = 60;

// The connect's time limit in seconds for the effective connect_timeout option
// `value` (from the URI, the service file or PGCONNECT_TIMEOUT), read as libpq
// reads it: 60 when empty, 0 (no limit) when zero or negative, 2 for 1; -1
// when it is no integer.
int ConnectTimeoutSeconds(std::string_view value);

}  // namespace kelvador::db

#endif  // KELVADOR_DB_POSTGRESQL_POSTGRESQL_CONNECT_H_
