/*
 * Checks PostgresqlDeclaredSize against the type OIDs and modifiers the server reports for
 * declared columns, and PostgresqlMaxBytesPerCharacter against multi-byte and single-byte encoding
 * names. Each case's first string names the declared type, and for numeric also its longest text,
 * whose length is the expected size.
 */
#include "db/postgresql/postgresql_types.h"

#include <gtest/gtest.h>

#include "db/session.h"

namespace kelvador::db {
namespace {

// Modifiers as the server reports them for each declared type.
constexpr int NumericTypmod(int precision, int scale) {
  // Precision goes in the high 16 bits and scale in the low 11, plus the header of 4:
  // numeric(10,2) gives (655360 | 2) + 4 = 655366. A scale of -2 keeps its low 11 bits, 2046.
  return ((precision << 16) | (scale & 0x7ff)) + 4;
}

// numeric(2,4) traced: 1 + 2 digits = 3, +1 for the point, +1 + (4 - 2) for "0." and zeros, giving
// 7, the length of "-0.0012".
TEST(PostgresqlDeclaredSize, FollowsTheTypeAndItsModifier) {
  const struct {
    const char* declared;
    unsigned int oid;
    int typmod;
    int size;
    bool in_characters;
  } cases[] = {
      {"varchar(40)", 1043, 44, 40, true},
      {"char(8)", 1042, 12, 8, true},
      {"varchar", 1043, -1, kNoDeclaredSize, false},
      {"text", 25, -1, kNoDeclaredSize, false},
      {"numeric", 1700, -1, kNoDeclaredSize, false},
      {"numeric(10,2): -12345678.90", 1700, NumericTypmod(10, 2), 12, false},
      {"numeric(5,0): -12345", 1700, NumericTypmod(5, 0), 6, false},
      {"numeric(2,2): -0.12", 1700, NumericTypmod(2, 2), 5, false},
      {"numeric(2,4): -0.0012", 1700, NumericTypmod(2, 4), 7, false},
      {"numeric(3,-2): -12300", 1700, NumericTypmod(3, -2), 6, false},
      {"integer", 23, -1, 11, false},
      {"bigint", 20, -1, 20, false},
      {"smallint", 21, -1, 6, false},
      {"boolean", 16, -1, 1, false},
      {"date", 1082, -1, kNoDeclaredSize, false},
  };
  for (const auto& c : cases) {
    const PostgresqlTypeSize size = PostgresqlDeclaredSize(c.oid, c.typmod);
    EXPECT_EQ(size.size, c.size) << c.declared;
    EXPECT_EQ(size.in_characters, c.in_characters) << c.declared;
  }
}

TEST(PostgresqlMaxBytesPerCharacter, MultiByteEncodingsAndTheRest) {
  EXPECT_EQ(PostgresqlMaxBytesPerCharacter("UTF8"), 4);
  EXPECT_EQ(PostgresqlMaxBytesPerCharacter("EUC_JP"), 3);
  EXPECT_EQ(PostgresqlMaxBytesPerCharacter("SJIS"), 2);
  EXPECT_EQ(PostgresqlMaxBytesPerCharacter("LATIN1"), 1);
  EXPECT_EQ(PostgresqlMaxBytesPerCharacter("WIN1252"), 1);
  EXPECT_EQ(PostgresqlMaxBytesPerCharacter("SQL_ASCII"), 1);
}

}  // namespace
}  // namespace kelvador::db
