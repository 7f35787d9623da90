// Opens libpq connections without blocking, so that a server that accepts the
// TCP connection and then stays silent cannot hold the run forever.
#include "db/postgresql/postgresql_connect.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <memory>
#include <string>

#include "db/backends.h"
#include "db/postgresql/postgresql_session.h"
#include "db/postgresql/postgresql_status.h"
#include "kelvador/status.h"
#include "platform/socket_wait.h"

namespace kelvador::db {
namespace {

// The value libpq settled on for `keyword` on this connection, after the URI,
// the service file, the environment and its defaults; empty when unset.
std::string EffectiveOption(PGconn* connection, const char* keyword) {
  std::string value;
  PQconninfoOption* options = PQconninfo(connection);
  for (PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr;
       ++option) {
    if (std::string_view(option->keyword) == keyword && option->val != nullptr) {
      value = option->val;
    }
  }
  PQconninfoFree(options);
  return value;
}

// Drives PQconnectPoll until the connect succeeds or fails; false when
// `timeout_seconds` (0: no limit) pass first. libpq leaves the time limit to
// the application when it is polled like this.
bool PollUntilDone(PGconn* connection, int timeout_seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
  PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
  while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED &&
         PQstatus(connection) != CONNECTION_BAD) {
    int wait_ms = -1;
    if (timeout_seconds > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      // A limit of many days would not fit one wait; the loop waits again.
      wait_ms = static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    const int socket = PQsocket(connection);
    if (socket < 0) break;
    const int ready = WaitOnSocket(socket, polling == PGRES_POLLING_WRITING, wait_ms);
    if (ready == 0) continue;  // the time left is checked again above
    if (ready < 0) break;
    polling = PQconnectPoll(connection);
  }
  return true;
}

// The server options for a read-only session: those of the URI, or else of
// PGOPTIONS, with every transaction made read-only after them.
std::string ReadOnlyOptions(const std::string& service) {
  std::string options;
  auto take_options = [&options](PQconninfoOption* parsed) {
    for (PQconninfoOption* option = parsed; option != nullptr && option->keyword != nullptr;
         ++option) {
      if (std::string_view(option->keyword) == "options" && option->val != nullptr) {
        options = option->val;
      }
    }
    PQconninfoFree(parsed);
  };
  take_options(PQconninfoParse(service.c_str(), nullptr));
  if (options.empty()) take_options(PQconndefaults());
  if (!options.empty()) options += ' ';
  return options + "-c default_transaction_read_only=on";
}

}  // namespace

int ConnectTimeoutSeconds(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  if (value.empty()) return kDefaultConnectTimeoutSeconds;
  int seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error != std::errc() || end != value.data() + value.size()) return -1;
  if (seconds <= 0) return 0;
  return seconds < 2 ? 2 : seconds;
}

int ConnectPostgresql(const ConnectRequest& request, std::unique_ptr<Session>* session,
                      SessionError* error) {
  // The service text is expanded as a URI after the keepalive setting, so the
  // URI may turn keepalives off; the login and password given separately come
  // after it and take precedence over any user or password inside it.
  // Keepalives let the kernel notice a server that vanished without a word.
  const char* keywords[7] = {"keepalives", "dbname", "fallback_application_name"};
  const char* values[7] = {"1", request.service.c_str(), "kelvador"};
  int next = 3;
  const std::string read_only_options =
      request.read_only_session ? ReadOnlyOptions(request.service) : "";
  if (request.read_only_session) {
    keywords[next] = "options";
    values[next++] = read_only_options.c_str();
  }
  if (!request.login.empty()) {
    keywords[next] = "user";
    values[next++] = request.login.c_str();
  }
  if (!request.password.empty()) {
    keywords[next] = "password";
    values[next++] = request.password.c_str();
  }
  PGconn* connection = PQconnectStartParams(keywords, values, 1);
  if (connection == nullptr) {
    return ConnectFailure(kServiceNotResolved, error, "", 0, "out of memory");
  }
  // Verbose messages carry the server's SQLSTATE, which tells a refused login
  // from other refusals; libpq offers no other way to read it while connecting.
  PQsetErrorVerbosity(connection, PQERRORS_VERBOSE);
  const std::string timeout_option = EffectiveOption(connection, "connect_timeout");
  const int timeout_seconds = ConnectTimeoutSeconds(timeout_option);
  int status = 0;
  if (timeout_seconds < 0) {
    status = ConnectFailure(kServiceNotResolved, error, "", 0,
                            "invalid connect_timeout \"" + timeout_option + "\"");
  } else if (PQstatus(connection) != CONNECTION_BAD &&
             !PollUntilDone(connection, timeout_seconds)) {
    status = ConnectFailure(kConnectTimeout, error, "", 0,
                            "timeout expired: no answer from the server within " +
                                std::to_string(timeout_seconds) + " s (connect_timeout)");
  } else if (PQstatus(connection) != CONNECTION_OK) {
    const char* message = PQerrorMessage(connection);
    status = ConnectFailure(PostgresqlConnectStatus(message), error,
                            std::string(SqlStateInMessage(message)), 0, message);
  }
  if (status != 0) {
    PQfinish(connection);
    return status;
  }
  PQsetErrorVerbosity(connection, PQERRORS_DEFAULT);
  // Server notices would go to standard error; this part prints nothing.
  PQsetNoticeProcessor(
      connection, [](void*, const char*) {}, nullptr);
  *session = std::make_unique<PostgresqlSession>(connection);
  return 0;
}

}  // namespace kelvador::db
