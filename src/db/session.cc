/*
 * Both Session::Fail and ConnectFailure build the SessionError through MakeError and return the
 * status they are given.
 */
#include "db/session.h"

#include <utility>

namespace kelvador::db {
namespace {

SessionError MakeError(std::string sqlstate, long native_code, std::string message) {
  // Database messages often end in a newline; the reader adds its own.
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  return {std::move(sqlstate), native_code, std::move(message)};
}

}  // namespace

int Session::Fail(int status, std::string sqlstate, long native_code, std::string message) {
  last_error_ = MakeError(std::move(sqlstate), native_code, std::move(message));
  return status;
}

int ConnectFailure(int status, SessionError* error, std::string sqlstate, long native_code,
                   std::string message) {
  // A null `error` is allowed: the status still comes back and the cause is dropped.
  if (error != nullptr) *error = MakeError(std::move(sqlstate), native_code, std::move(message));
  return status;
}

}  // namespace kelvador::db
