// Opens ODBC sessions: a data source name with UID and PWD given apart, or a
// connection string with them appended; read-only access is asked for.
#include "db/odbc/odbc_connect.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include "db/backends.h"
#include "db/odbc/odbc_api.h"
#include "db/odbc/odbc_diagnostic.h"
#include "db/odbc/odbc_session.h"
#include "kelvador/status.h"
#include "platform/secure_wipe.h"

namespace kelvador::db {
namespace {

// Appends a value as a connection string attribute: in braces (a "}" inside
// doubled) when it holds a character that would end or split it, else as it
// is, since some drivers (psqlODBC for UID) keep braces as part of the value.
// `out` must have room for twice the value and two braces more, so that no
// copy of the password is left behind in memory given back.
void AppendAttributeValue(const std::string& value, std::string* out) {
  const bool plain = value.find_first_of(";{}=") == std::string::npos &&
                     (value.empty() || (value.front() != ' ' && value.back() != ' '));
  if (plain) {
    *out += value;
    return;
  }
  *out += '{';
  for (const char c : value) {
    *out += c;
    if (c == '}') *out += '}';
  }
  *out += '}';
}

SQLCHAR* Text(const std::string& text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

OdbcDatabase DatabaseOf(SQLHDBC connection) {
  char name[128] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, name, sizeof name, &length))) {
    return OdbcDatabase::kOther;
  }
  return OdbcDatabaseNamed(name);
}

// Letters compared without regard to case.
bool SameKey(std::string_view key, std::string_view wanted) {
  if (key.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(key[i])) !=
        std::tolower(static_cast<unsigned char>(wanted[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

int OdbcLoginTimeoutSeconds(const std::string& connection) {
  int seconds = kDefaultLoginTimeoutSeconds;
  std::string_view rest = connection;
  while (!rest.empty()) {
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos) break;
    const std::string_view key = Trimmed(rest.substr(0, equals));
    rest.remove_prefix(equals + 1);
    // A value in braces runs to the closing brace ("}}" stands for one).
    std::size_t end = 0;
    if (!rest.empty() && rest.front() == '{') {
      for (end = 1; end < rest.size(); ++end) {
        if (rest[end] == '}') {
          if (end + 1 < rest.size() && rest[end + 1] == '}') {
            ++end;
          } else {
            break;
          }
        }
      }
      end = rest.find(';', end);
    } else {
      end = rest.find(';');
    }
    const std::string_view value = Trimmed(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!SameKey(key, "LoginTimeout")) continue;
    int parsed = 0;
    const auto [stop, failure] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (failure == std::errc() && stop == value.data() + value.size() && parsed >= 0) {
      seconds = parsed;
    }
  }
  return seconds;
}

std::string OdbcConnectionText(const std::string& connection, const std::string& login,
                               const std::string& password) {
  if (login.empty()) return connection;
  std::string text;
  text.reserve(connection.size() + 2 * (login.size() + password.size()) + 16);
  text = connection;
  if (!text.empty() && text.back() != ';') text += ';';
  text += "UID=";
  AppendAttributeValue(login, &text);
  text += ";PWD=";
  AppendAttributeValue(password, &text);
  return text;
}

int ConnectOdbc(const ConnectRequest& request, const std::string& connection,
                bool is_connection_string, std::unique_ptr<Session>* session, SessionError* error) {
  SQLHENV environment = SQL_NULL_HENV;
  SQLHDBC handle = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) {
    return ConnectFailure(kServiceNotResolved, error, "", 0, "no ODBC environment");
  }
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &handle))) {
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return ConnectFailure(kServiceNotResolved, error, "", 0, "no ODBC connection handle");
  }
  // Requests only: drivers that do not know read-only access ignore it, and
  // OpenQuery refuses statements without a result set in any case; some
  // drivers ignore the login timeout too.
  SQLSetConnectAttr(handle, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY),
                    0);
  const SQLULEN login_timeout =
      is_connection_string ? OdbcLoginTimeoutSeconds(connection) : kDefaultLoginTimeoutSeconds;
  SQLSetConnectAttr(handle, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(login_timeout), 0);

  std::string text =
      is_connection_string ? OdbcConnectionText(connection, request.login, request.password) : "";
  const auto connect = [&] {
    if (is_connection_string) {
      return SQLDriverConnect(handle, nullptr, Text(text), SQL_NTS, nullptr, 0, nullptr,
                              SQL_DRIVER_NOPROMPT);
    }
    return SQLConnect(handle, Text(connection), SQL_NTS, Text(request.login), SQL_NTS,
                      Text(request.password), SQL_NTS);
  };
  SQLRETURN result = connect();
  if (!SQL_SUCCEEDED(result) && login_timeout > 0 &&
      ReadOdbcDiagnostic(SQL_HANDLE_DBC, handle).message.find("connect_timeout") !=
          std::string::npos) {
    // psqlODBC refuses a login timeout beside a connect_timeout of its own
    // (in pqopt, in the data source or the connection string): that one wins.
    SQLSetConnectAttr(handle, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN{0}), 0);
    result = connect();
  }
  SecureWipe(text);  // it holds the password
  if (!SQL_SUCCEEDED(result)) {
    const OdbcDiagnostic diagnostic = ReadOdbcDiagnostic(SQL_HANDLE_DBC, handle);
    SQLFreeHandle(SQL_HANDLE_DBC, handle);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return ConnectFailure(OdbcConnectStatus(diagnostic), error, diagnostic.sqlstate,
                          diagnostic.native_error, diagnostic.message);
  }

  auto opened = std::make_unique<OdbcSession>(environment, handle, DatabaseOf(handle));
  if (opened->database() == OdbcDatabase::kPostgresql) {
    // psqlODBC ignores the access mode and runs every command of a text of
    // several; a read-only session makes the server refuse any change.
    const int status = opened->MakeReadOnly();
    if (status != 0) {
      if (error != nullptr) *error = opened->LastError();
      return status;
    }
  }
  *session = std::move(opened);
  return 0;
}

}  // namespace kelvador::db
