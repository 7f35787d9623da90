#ifndef KELVADOR_DB_POSTGRESQL_POSTGRESQL_TYPES_H_
#define KELVADOR_DB_POSTGRESQL_POSTGRESQL_TYPES_H_

#include <string_view>

namespace kelvador::db {

// The most a result column's text can hold, from its type and modifier.
struct PostgresqlTypeSize {
  int size;            // kNoDeclaredSize (db/session.h) when the type sets none
  bool in_characters;  // characters (char(n), varchar(n)), else bytes
};

// char(n) and varchar(n) give n characters; numeric(p,s) the bytes of its
// longest text (sign, digits, point); smallint, integer, bigint and boolean
// the bytes of theirs; every other type, and those without a modifier (text,
// varchar, numeric), no declared size.
PostgresqlTypeSize PostgresqlDeclaredSize(unsigned int type_oid, int typmod);

// The most bytes one character takes in the client encoding named as
// PostgreSQL names it ("UTF8", "LATIN1", "EUC_JP"); 1 for single-byte ones.
int PostgresqlMaxBytesPerCharacter(std::string_view encoding);

}  // namespace kelvador::db

#endif  // KELVADOR_DB_POSTGRESQL_POSTGRESQL_TYPES_H_
