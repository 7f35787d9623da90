/*
 * Checks StatementFindings and SelectListText against hand-built descriptions, with no database
 * involved. Small helpers build character-sized, byte-sized and unsized items and wrap them in a
 * described query with a chosen encoding and widest character. Each table case compares the
 * findings in order, by severity and by text. A change in wording or in the order in which
 * findings are pushed therefore breaks a case. The select-list test pins the column layout of the
 * printed table.
 */
#include "check/statement_findings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvador {
namespace {

// Builds a character-sized item whose type text echoes the size. For example, Chars("NAME", 40) is
// varchar(40) with 40 characters, which becomes 160 bytes at 4 bytes a character.
db::ItemDescription Chars(const char* name, int characters) {
  return {name, "varchar(" + std::to_string(characters) + ")", characters, true};
}

// Builds a byte-sized item: its declared size counts as bytes whatever the widest character is, so
// 101 stays 101 under LATIN1.
db::ItemDescription Bytes(const char* name, int bytes) { return {name, "numeric", bytes, false}; }

// Builds an item with no declared size, the kind that only the fetched rows can settle.
db::ItemDescription Unsized(const char* name) { return {name, "text", db::kNoDeclaredSize, false}; }

// Marks the description as described and as a query. Cases that need a non-query flip is_query
// afterwards.
db::StatementDescription Query(std::vector<db::ItemDescription> items, const char* encoding,
                               int max_bytes) {
  db::StatementDescription description;
  description.described = true;
  description.is_query = true;
  description.items = std::move(items);
  description.client_encoding = encoding;
  description.max_bytes_per_character = max_bytes;
  return description;
}

TEST(StatementFindings, SeverityAndTextFollowTheDescription) {
  // No items and not a query selects the "returns no rows" reason.
  db::StatementDescription not_a_query = Query({}, "UTF8", 4);
  not_a_query.is_query = false;
  // One item but not a query selects the "does not only read" reason.
  db::StatementDescription returning = Query({Bytes("ID", 11)}, "UTF8", 4);
  returning.is_query = false;
  // Thirty-one items is one over the limit of 30, so the too-many error is expected. Each 11-byte
  // item fits, so no warnings appear.
  const std::vector<db::ItemDescription> thirty_one(31, Bytes("ID", 11));
  const struct {
    const char* name;
    db::StatementDescription description;
    std::vector<Finding> want;
  } cases[] = {
      {"varchar(25) in UTF8 fits 100 bytes",
       Query({Chars("NAME", 25)}, "UTF8", 4),
       {{Severity::kShown, "the client encoding is UTF8, up to 4 bytes a character"}}},
      {"varchar(40) in UTF8 can pass 100 bytes",
       Query({Bytes("ID", 11), Chars("NAME", 40)}, "UTF8", 4),
       {{Severity::kWarning,
         "item 2 (NAME, varchar(40)) can be up to 160 bytes in UTF8, over the 100 an item may "
         "have: a row with a longer one is refused (status -1406)"},
        {Severity::kShown, "the client encoding is UTF8, up to 4 bytes a character"}}},
      {"varchar(100) in LATIN1 fits",
       Query({Chars("NAME", 100)}, "LATIN1", 1),
       {{Severity::kShown, "the client encoding is LATIN1, up to 1 byte a character"}}},
      {"a number of 101 bytes whatever the encoding",
       Query({Bytes("N", 101)}, "LATIN1", 1),
       {{Severity::kWarning,
         "item 1 (N, numeric) can be up to 101 bytes in LATIN1, over the 100 an item may have: "
         "a row with a longer one is refused (status -1406)"},
        {Severity::kShown, "the client encoding is LATIN1, up to 1 byte a character"}}},
      {"text columns are shown, the encoding untold",
       Query({Unsized("NOTE"), Bytes("ID", 11), Unsized("")}, "", 4),
       {{Severity::kShown,
         "no declared size, so only the rows tell whether a text is over 100 bytes: item 1 "
         "(NOTE, text), item 3 (unnamed, text)"},
        {Severity::kShown,
         "the client encoding is not told on this route; a character is counted as up to 4 "
         "bytes"}}},
      {"no result columns",
       not_a_query,
       {{Severity::kError,
         "the query could not be opened: status -1003 (the statement is not a query); it "
         "returns no rows"}}},
      {"result columns of a statement that changes data",
       returning,
       {{Severity::kError,
         "the query could not be opened: status -1003 (the statement is not a query); it does "
         "not only read"}}},
      {"31 items",
       Query(thirty_one, "UTF8", 4),
       {{Severity::kError,
         "the query could not be opened: status -1007 (more than 30 select-list items); the "
         "select list has 31 items"},
        {Severity::kShown, "the client encoding is UTF8, up to 4 bytes a character"}}},
  };
  // The sizes are asserted first, so an extra or missing finding stops the case before the loop
  // indexes past the shorter list.
  for (const auto& c : cases) {
    const Findings got = StatementFindings(c.description);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    // Findings are matched by index, so the order in which StatementFindings pushes them is part
    // of what is tested.
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].severity, c.want[i].severity) << c.name << ", finding " << i;
      EXPECT_EQ(got[i].text, c.want[i].text) << c.name << ", finding " << i;
    }
  }
}

// Trace: NAME is 40 characters times 4, giving 160 bytes. AMOUNT is byte-sized and shows as 12
// bytes. NOTE has no size. Positions are right-aligned in four places, names are padded to 20 and
// types to 24.
TEST(StatementFindings, SelectListShowsEveryItemWithItsSize) {
  const db::StatementDescription description =
      Query({Chars("NAME", 40), Bytes("AMOUNT", 12), Unsized("NOTE")}, "UTF8", 4);
  EXPECT_EQ(
      SelectListText(description),
      "  item  name                  type                      declared size\n"
      "     1  NAME                  varchar(40)               40 characters, up to 160 bytes\n"
      "     2  AMOUNT                numeric                   12 bytes\n"
      "     3  NOTE                  text                      no declared size\n");
}

}  // namespace
}  // namespace kelvador
