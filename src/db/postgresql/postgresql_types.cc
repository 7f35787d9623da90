#include "db/postgresql/postgresql_types.h"

#include "db/session.h"

namespace kelvador::db {
namespace {

// Type OIDs fixed in PostgreSQL's catalog.
constexpr unsigned int kBoolOid = 16;
constexpr unsigned int kInt8Oid = 20;
constexpr unsigned int kInt2Oid = 21;
constexpr unsigned int kInt4Oid = 23;
constexpr unsigned int kBpcharOid = 1042;
constexpr unsigned int kVarcharOid = 1043;
constexpr unsigned int kNumericOid = 1700;

// Modifiers carry the size plus this header; below it means none was given.
constexpr int kTypmodHeader = 4;

}  // namespace

PostgresqlTypeSize PostgresqlDeclaredSize(unsigned int type_oid, int typmod) {
  switch (type_oid) {
    case kBoolOid:
      return {1, false};
    case kInt2Oid:
      return {6, false};  // -32768
    case kInt4Oid:
      return {11, false};  // -2147483648
    case kInt8Oid:
      return {20, false};  // -9223372036854775808
    case kBpcharOid:
    case kVarcharOid:
      if (typmod >= kTypmodHeader) return {typmod - kTypmodHeader, true};
      break;
    case kNumericOid:
      if (typmod >= kTypmodHeader) {
        const int precision = ((typmod - kTypmodHeader) >> 16) & 0xffff;
        // The scale is an 11-bit signed number; a negative one rounds to
        // tens, hundreds, ... and adds no digits after the point.
        int scale = (typmod - kTypmodHeader) & 0x7ff;
        if (scale > 1023) scale -= 2048;
        int bytes = 1 + precision;                                 // sign and digits
        if (scale > 0) bytes += 1;                                 // the point
        if (scale >= precision) bytes += 1 + (scale - precision);  // "0." and zeros
        if (scale < 0) bytes -= scale;                             // the zeros it rounds to
        return {bytes, false};
      }
      break;
    default:
      break;
  }
  return {kNoDeclaredSize, false};
}

int PostgresqlMaxBytesPerCharacter(std::string_view encoding) {
  const struct {
    std::string_view name;
    int bytes;
  } kMultiByte[] = {
      {"UTF8", 4},         {"EUC_TW", 4}, {"GB18030", 4}, {"MULE_INTERNAL", 4},  {"EUC_JP", 3},
      {"EUC_JIS_2004", 3}, {"EUC_CN", 3}, {"EUC_KR", 3},  {"JOHAB", 3},          {"BIG5", 2},
      {"GBK", 2},          {"UHC", 2},    {"SJIS", 2},    {"SHIFT_JIS_2004", 2},
  };
  for (const auto& known : kMultiByte) {
    if (known.name == encoding) return known.bytes;
  }
  return 1;
}

}  // namespace kelvador::db
