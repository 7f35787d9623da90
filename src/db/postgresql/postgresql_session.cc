#include "db/postgresql/postgresql_session.h"

#include <string>

#include "db/postgresql/postgresql_status.h"
#include "db/postgresql/postgresql_types.h"
#include "db/postgresql_sql.h"
#include "kelvador/status.h"

namespace kelvador::db {

PostgresqlSession::~PostgresqlSession() {
  CloseQuery();
  PQfinish(connection_);
}

int PostgresqlSession::FailWith(const PGresult* result) {
  const char* sqlstate = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const char* message = result != nullptr ? PQresultErrorMessage(result) : "";
  // Without a result (a lost connection) the connection holds the message.
  if (*message == '\0') message = PQerrorMessage(connection_);
  const std::string code = sqlstate != nullptr ? sqlstate : "";
  return Fail(PostgresqlStatus(code), code, 0, message);
}

int PostgresqlSession::Execute(const char* command) {
  PGresult* result = PQexec(connection_, command);
  const int status = PQresultStatus(result) == PGRES_COMMAND_OK ? 0 : FailWith(result);
  PQclear(result);
  return status;
}

int PostgresqlSession::SetCurrentSchema(std::string_view schema) {
  // One round trip: the search path is set only when the schema exists. The
  // name travels as a parameter and is quoted by the server.
  const std::string name = PostgresqlSchemaName(schema);
  const char* values[] = {name.c_str()};
  PGresult* result = PQexecParams(connection_, PostgresqlSetSchemaQuery("$1").c_str(), 1, nullptr,
                                  values, nullptr, nullptr, 0);
  int status = 0;
  if (PQresultStatus(result) != PGRES_TUPLES_OK) {
    status = FailWith(result);
  } else if (PQntuples(result) == 0) {
    status = Fail(kSchemaNotFound, "", 0, "schema \"" + name + "\" does not exist");
  }
  PQclear(result);
  return status;
}

int PostgresqlSession::OpenQuery(const std::string& statement, int* item_count) {
  // Describe before running: only a statement with result columns is run.
  PGresult* result = nullptr;
  int status = PrepareAndDescribe(statement, &result);
  if (status != 0) return status;
  if (PQnfields(result) == 0) {
    status = Fail(kNotAQuery, "", 0, "the statement returns no rows");
  } else if (PQnfields(result) > kColumnCount) {
    status = Fail(kTooManyItems, "", 0, "the select list has more than 30 items");
  } else {
    item_count_ = PQnfields(result);
  }
  PQclear(result);

  if (status == 0) status = DeclareCursorFor(statement);

  // The rows stream in one at a time as the server sends them: nothing waits
  // for a whole block, and memory holds one row whatever the result's size.
  if (status == 0 && (PQsendQueryParams(connection_, statement.c_str(), 0, nullptr, nullptr,
                                        nullptr, nullptr, 0) != 1 ||
                      PQsetSingleRowMode(connection_) != 1)) {
    status = Fail(kInvalidSqlStatement, "", 0, PQerrorMessage(connection_));
  }
  if (status != 0) {
    CloseQuery();
    return status;
  }
  streaming_ = true;
  open_ = true;
  *item_count = item_count_;
  return 0;
}

int PostgresqlSession::PrepareAndDescribe(const std::string& statement, PGresult** description) {
  CloseQuery();
  int status = Execute("BEGIN READ ONLY");
  if (status != 0) return status;
  in_transaction_ = true;
  // A prepared statement holds exactly one command.
  PGresult* result = PQprepare(connection_, "", statement.c_str(), 0, nullptr);
  if (PQresultStatus(result) == PGRES_COMMAND_OK) {
    PQclear(result);
    result = PQdescribePrepared(connection_, "");
  }
  if (PQresultStatus(result) != PGRES_COMMAND_OK) {
    status = FailWith(result);
    PQclear(result);
    CloseQuery();
    return status;
  }
  *description = result;
  return 0;
}

int PostgresqlSession::DeclareCursorFor(const std::string& statement) {
  // Only a plain query may run: a cursor can be declared for nothing else, so
  // UPDATE ... RETURNING and data-changing WITH clauses are refused here,
  // unrun. The extended protocol (unlike PQexec) refuses several commands.
  const std::string declare = "DECLARE kelvador_check NO SCROLL CURSOR FOR " + statement;
  PGresult* result =
      PQexecParams(connection_, declare.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
  const int status = PQresultStatus(result) == PGRES_COMMAND_OK ? 0 : FailWith(result);
  PQclear(result);
  return status == 0 ? Execute("CLOSE kelvador_check") : status;
}

std::string PostgresqlSession::TypeName(Oid oid, int typmod) {
  const std::string oid_text = std::to_string(oid);
  const std::string typmod_text = std::to_string(typmod);
  const char* values[] = {oid_text.c_str(), typmod_text.c_str()};
  PGresult* result =
      PQexecParams(connection_, "SELECT pg_catalog.format_type($1::oid, $2::integer)", 2, nullptr,
                   values, nullptr, nullptr, 0);
  std::string name;
  if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
    name = PQgetvalue(result, 0, 0);
  }
  PQclear(result);
  return name;
}

int PostgresqlSession::DescribeStatement(const std::string& statement,
                                         StatementDescription* description) {
  PGresult* result = nullptr;
  int status = PrepareAndDescribe(statement, &result);
  if (status != 0) return status;
  StatementDescription described;
  described.described = true;
  const char* encoding = PQparameterStatus(connection_, "client_encoding");
  described.client_encoding = encoding != nullptr ? encoding : "";
  described.max_bytes_per_character = PostgresqlMaxBytesPerCharacter(described.client_encoding);
  described.note = "PostgreSQL prepared and described the statement without running it";
  for (int i = 0; i < PQnfields(result); ++i) {
    ItemDescription& item = described.items.emplace_back();
    item.name = PQfname(result, i);
    item.type = TypeName(PQftype(result, i), PQfmod(result, i));
    const PostgresqlTypeSize size = PostgresqlDeclaredSize(PQftype(result, i), PQfmod(result, i));
    item.declared_size = size.size;
    item.size_in_characters = size.in_characters;
  }
  PQclear(result);
  if (!described.items.empty()) {
    status = DeclareCursorFor(statement);
    // A syntax error or an unsupported feature here is the refusal of a
    // statement that is no plain query; anything else failed to describe.
    const std::string& sqlstate = LastError().sqlstate;
    if (status != 0 && sqlstate != "42601" && sqlstate != "0A000") {
      CloseQuery();
      return status;
    }
    described.is_query = status == 0;
  }
  CloseQuery();
  *description = std::move(described);
  return 0;
}

void PostgresqlSession::ReleaseRow() {
  PQclear(row_);
  row_ = nullptr;
}

void PostgresqlSession::EndStream() {
  while (PGresult* rest = PQgetResult(connection_)) PQclear(rest);
  streaming_ = false;
}

int PostgresqlSession::FetchRow(RowSlots& slots) {
  ReleaseRow();
  if (!open_) return Fail(kInvalidCursor, "", 0, "no query is open");
  if (!streaming_) return end_status_;
  PGresult* row = PQgetResult(connection_);
  const ExecStatusType kind = PQresultStatus(row);
  if (kind != PGRES_SINGLE_TUPLE) {
    // The zero-row result that ends the stream, or an error (also a lost
    // connection, which has no SQLSTATE and reports -900).
    end_status_ = kind == PGRES_TUPLES_OK ? kNoFurtherRow : FailWith(row);
    PQclear(row);
    EndStream();
    return end_status_;
  }
  int lengths[kColumnCount];
  for (int i = 0; i < item_count_; ++i) {
    lengths[i] = PQgetlength(row, 0, i);
    if (lengths[i] > kSlotSize) {
      PQclear(row);
      return Fail(kItemTruncated, "", 0,
                  "item " + std::to_string(i + 1) + " of the row is longer than 100 bytes");
    }
  }
  int status = 0;
  for (int i = 0; i < item_count_; ++i) {
    if (lengths[i] > 0) {
      // Text values from the server never hold a zero byte.
      slots.View(i, PQgetvalue(row, 0, i), static_cast<std::size_t>(lengths[i]),
                 /*may_hold_zero=*/false);
    } else {
      slots.SetEmpty(i);  // an empty text or a NULL, which has no length either
      if (PQgetisnull(row, 0, i)) status = kNullItem;
    }
  }
  row_ = row;  // kept while the slots point into it
  return status;
}

int PostgresqlSession::CloseQuery() {
  ReleaseRow();
  if (streaming_) {
    // Rows not read yet are not wanted: ask the server to stop sending them.
    if (PGcancel* cancel = PQgetCancel(connection_)) {
      char error[256];
      PQcancel(cancel, error, sizeof error);
      PQfreeCancel(cancel);
    }
    EndStream();
  }
  item_count_ = 0;
  open_ = false;
  end_status_ = kNoFurtherRow;
  if (!in_transaction_) return 0;
  in_transaction_ = false;
  // Nothing was written to keep.
  return Execute("ROLLBACK");
}

}  // namespace kelvador::db
