/*
 * Forwards the extraction query's open, fetch and close calls to a session, so callers need no
 * backend-specific code.
 */
#include "db/kelvador_sql.h"

#include "kelvador/status.h"

namespace kelvador {

int OpenQuery(db::Session& session, const std::string& statement) {
  int item_count = 0;
  return OpenQuery(session, statement, &item_count);
}

int OpenQuery(db::Session& session, const std::string& statement, int* item_count) {
  *item_count = 0;
  return session.OpenQuery(statement, item_count);
}

int FetchRow(db::Session& session, RowSlots& row) {
  const int status = session.FetchRow(row);
  // A NULL item still delivers a row, so that status is mapped to 0.
  return status == kNullItem ? 0 : status;
}

int CloseQuery(db::Session& session) { return session.CloseQuery(); }

}  // namespace kelvador
