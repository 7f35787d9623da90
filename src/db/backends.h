#ifndef KELVADOR_DB_BACKENDS_H_
#define KELVADOR_DB_BACKENDS_H_

#include <memory>
#include <string>

#include "db/session.h"

namespace kelvador::db {

// Each backend opens a session for its form of the service text. On 0,
// `*session` holds the open session; otherwise it stays empty, the result is
// the Oracle-style connect status and `*error` (when not null) holds the
// database's or the client library's account of the failure. Backends that are
// not built return -12154.

// Sets the SQLite library up, before its first use in the process, for
// connections that are each used by one thread at a time and without its
// memory statistics, so that fetching takes no lock per call; this serves
// the SQLite ODBC driver too, which shares the library. No effect once the
// library is in use, nor in builds without SQLite.
void PrepareSqliteLibrary();

// "sqlite:PATH": PATH opened read-only, never created. Login and password unused.
int ConnectSqlite(const std::string& path, std::unique_ptr<Session>* session, SessionError* error);

// libpq URI ("postgresql://..." or "postgres://..."); login and password are
// passed as separate connection parameters, never pasted into the URI. Gives
// up with -12170 when the server does not complete the connect within the
// connect_timeout of the URI, the service file or PGCONNECT_TIMEOUT, or
// within 60 s when none is set. A read-only session adds
// "-c default_transaction_read_only=on" to the options of the URI or PGOPTIONS.
int ConnectPostgresql(const ConnectRequest& request, std::unique_ptr<Session>* session,
                      SessionError* error);

// `connection` is an ODBC connection string ("odbc:" stripped) when
// `is_connection_string`, else a data source name; login and password go in as
// UID and PWD. The driver is asked to give up logging in after 60 s (-12170).
int ConnectOdbc(const ConnectRequest& request, const std::string& connection,
                bool is_connection_string, std::unique_ptr<Session>* session, SessionError* error);

}  // namespace kelvador::db

#endif  // KELVADOR_DB_BACKENDS_H_
