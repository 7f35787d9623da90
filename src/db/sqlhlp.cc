/*
 * dbConnect and ConnectReadOnly differ only in the read-only flag of the request they build, and
 * both go through ConnectWithSchema. ConnectWithSchema picks a backend by the prefix of the
 * service, wipes its copy of the password, then makes the schema current. `*session` is set only
 * when both steps succeed.
 */
#include "db/sqlhlp.h"

#include "db/backends.h"
#include "kelvador/status.h"
#include "platform/secure_wipe.h"

namespace kelvador {
namespace {

// substr clamps to the text's length, so a text shorter than the prefix compares unequal and
// yields false.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

int ConnectByService(const db::ConnectRequest& request, std::unique_ptr<db::Session>* session,
                     db::SessionError* error) {
  // Runs before every connect, whatever the route; later calls only fail harmlessly inside SQLite.
  db::PrepareSqliteLibrary();
  const std::string& service = request.service;
  if (StartsWith(service, "sqlite:")) {
    // Drops the 7 characters of "sqlite:", so "sqlite:/data/a.db" opens "/data/a.db".
    return db::ConnectSqlite(service.substr(7), session, error);
  }
  if (StartsWith(service, "postgresql://") || StartsWith(service, "postgres://")) {
    return db::ConnectPostgresql(request, session, error);
  }
  if (StartsWith(service, "odbc:")) {
    // true tells ConnectOdbc that the rest after "odbc:" is a connection string, not a data source
    // name.
    return db::ConnectOdbc(request, service.substr(5), true, session, error);
  }
  if (service.empty()) {
    return db::ConnectFailure(kServiceNotResolved, error, "", 0, "no service (NET8) is set");
  }
  // Any other non-empty text is taken as an ODBC data source name.
  return db::ConnectOdbc(request, service, false, session, error);
}

// `request` is taken by value so that SecureWipe clears this copy of the password.
int ConnectWithSchema(db::ConnectRequest request, std::string_view schema,
                      std::unique_ptr<db::Session>* session, db::SessionError* error) {
  std::unique_ptr<db::Session> opened;
  int status = ConnectByService(request, &opened, error);
  // Wiped before the status is checked, so the password is cleared on failure as well as success.
  SecureWipe(request.password);
  if (status != 0) return status;
  status = opened->SetCurrentSchema(schema);
  if (status != 0) {
    // The cause is copied out before `opened` is destroyed on return.
    if (error != nullptr) *error = opened->LastError();
    return status;
  }
  *session = std::move(opened);
  return 0;
}

}  // namespace

int dbConnect(const std::string& login, const std::string& password, const std::string& service,
              std::string_view schema, std::unique_ptr<db::Session>* session,
              db::SessionError* error) {
  return ConnectWithSchema({login, password, service}, schema, session, error);
}

int ConnectReadOnly(const std::string& login, const std::string& password,
                    const std::string& service, std::string_view schema,
                    std::unique_ptr<db::Session>* session, db::SessionError* error) {
  return ConnectWithSchema({login, password, service, /*read_only_session=*/true}, schema, session,
                           error);
}

}  // namespace kelvador
