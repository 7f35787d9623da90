#ifndef KELVADOR_DB_SESSION_H_
#define KELVADOR_DB_SESSION_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kelvador/row_slots.h"

namespace kelvador::db {

// What the database said about a failed call, or, for a refusal the backend
// makes itself (a statement that is no query, an item over 100 bytes, a fetch
// without an open query), the backend's own words with no code.
struct SessionError {
  std::string sqlstate;  // five characters; empty when the database gives none
  long native_code = 0;  // the database's or driver's own error number, else 0
  std::string message;   // the database's own text, without a trailing newline
};

// Marks a select-list item whose type declares no size (text, a number
// without precision): how long its texts are is known only from the rows.
inline constexpr int kNoDeclaredSize = -1;

// One select-list item as the database declares it.
struct ItemDescription {
  std::string name;
  std::string type;  // the declared type as the database names it
  // The most the item's text can hold: characters when `size_in_characters`
  // (each up to StatementDescription::max_bytes_per_character bytes), else
  // bytes; kNoDeclaredSize when the type declares none.
  int declared_size = kNoDeclaredSize;
  bool size_in_characters = false;
};

// What the database said of a statement it prepared and did not run.
struct StatementDescription {
  bool described = false;              // false: the route cannot describe without running
  bool is_query = false;               // exactly one statement that only reads and returns rows
  std::vector<ItemDescription> items;  // every result column, beyond 30 too
  std::string client_encoding;         // empty when the route does not tell
  int max_bytes_per_character = 1;     // of the client encoding
  std::string note;                    // how the route described it, or why it could not
};

// One database connection and its single query cursor. Every call returns 0,
// 1403 when no further row exists, or a negative Oracle-style status
// (kelvador/status.h). Each backend maps its own errors in its own folder.
// Every backend gives the same outcome for the same event:
//   a fetch with no open query (none opened, the open failed, or it was
//   closed) returns -1001; a fetch after the query ended returns that end
//   again (1403, or the error that ended it), never a row and never a restart;
//   closing again, or with nothing open, returns 0; an item over 100 bytes
//   returns -1406 and no slot of that row is touched.
// Every call that returns a negative status other than -1405 leaves its cause
// in LastError().
class Session {
 public:
  virtual ~Session() = default;

  // Makes `schema` the current schema for unqualified names. Backends without
  // schemas succeed without effect.
  virtual int SetCurrentSchema(std::string_view schema) = 0;

  // Prepares, opens and describes `statement`, which must be a query of at most
  // 30 select-list items; anything else fails without being executed. On 0,
  // `*item_count` holds the number of select-list items. An open query still
  // open is closed first.
  virtual int OpenQuery(const std::string& statement, int* item_count) = 0;

  // Prepares `statement` and describes its result columns without executing
  // it; an open query is closed first. 0 with `*description` filled (also
  // for a statement that is no query or has over 30 items, which it tells), or
  // the status of failing to prepare or describe it with the cause in
  // LastError(). A route that cannot describe unrun returns 0 with
  // `described` false and says why in `note`.
  virtual int DescribeStatement(const std::string& statement,
                                StatementDescription* description) = 0;

  // Converts the next row's items to text in slots 0 .. item_count - 1; slots
  // beyond them are left as they are. A NULL item empties its slot and the call
  // returns -1405 with the row delivered; an item longer than 100 bytes
  // returns -1406 and the row is not delivered (the next call goes on with the
  // row after it). Rows may be prefetched in batches inside the backend; one
  // call delivers one row. Slots may point into the backend's own memory,
  // valid until the next FetchRow or CloseQuery.
  virtual int FetchRow(RowSlots& slots) = 0;

  // Closes the cursor opened by OpenQuery; 0, or the status of ending it.
  virtual int CloseQuery() = 0;

  // The cause of the most recent call that failed; calls that succeed leave
  // it as it is. Empty before any failure.
  const SessionError& LastError() const { return last_error_; }

 protected:
  // Records the cause of a failing call and returns `status`, so a backend
  // can write `return Fail(status, ...)`.
  int Fail(int status, std::string sqlstate, long native_code, std::string message);

 private:
  SessionError last_error_;
};

// Fills `*error` (when not null) and returns `status`: the connect routines'
// way of handing out the cause of a failed connect, which has no session.
int ConnectFailure(int status, SessionError* error, std::string sqlstate, long native_code,
                   std::string message);

// Credentials and service text of one connect, as read from the settings.
struct ConnectRequest {
  std::string login;
  std::string password;
  std::string service;  // the NET8 setting; chooses the backend
  // Asks the database to refuse every change for the whole session, not only
  // inside the query's own transaction.
  bool read_only_session = false;
};

}  // namespace kelvador::db

#endif  // KELVADOR_DB_SESSION_H_
