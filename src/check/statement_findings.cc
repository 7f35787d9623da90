/*
 * Turns a prepared statement's description into findings and a printable select list, before any
 * row is fetched. MaxItemBytes converts each item's declared size into a byte bound by multiplying
 * character sizes by the description's widest character. StatementFindings and SelectListText both
 * use it, so the warning and the table show the same number. For a statement that is no query,
 * StatementFindings stops at one error. Otherwise it may add an error for too many items, a
 * warning for each oversized item among the first kColumnCount, and one line grouping the unsized
 * items, and it ends with a line on the client encoding.
 */
#include "check/statement_findings.h"

#include <cstdio>
#include <string_view>

#include "driver/diagnostics.h"
#include "kelvador/row_slots.h"
#include "kelvador/status.h"

namespace kelvador {
namespace {

// The singular form is used only for exactly 1, so a count of 1 reads "1 byte" and 4 reads "4
// bytes".
std::string Bytes(int count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

std::string EncodingName(const db::StatementDescription& description) {
  // An empty name means the route did not report the encoding, so the warning names it in general
  // words instead of leaving a gap in the sentence.
  return description.client_encoding.empty() ? "the client encoding" : description.client_encoding;
}

// Gives one of three forms: no size; a byte size shown as it is; or a character size shown with
// its byte bound. For example, 40 characters at 4 bytes each gives "40 characters, up to 160
// bytes".
std::string SizeText(const db::ItemDescription& item, const db::StatementDescription& description) {
  if (item.declared_size == db::kNoDeclaredSize) return "no declared size";
  const int bytes = MaxItemBytes(item, description);
  if (!item.size_in_characters) return std::to_string(bytes) + " bytes";
  return std::to_string(item.declared_size) + " characters, up to " + std::to_string(bytes) +
         " bytes";
}

// Positions are 1-based as passed in, and an empty name is shown as "unnamed", as in "item 3
// (unnamed, text)".
std::string ItemName(int position, const db::ItemDescription& item) {
  return "item " + std::to_string(position) + " (" + (item.name.empty() ? "unnamed" : item.name) +
         ", " + item.type + ")";
}

}  // namespace

int MaxItemBytes(const db::ItemDescription& item, const db::StatementDescription& description) {
  // The no-size marker passes through unchanged, so callers test the result against it rather than
  // the input.
  if (item.declared_size == db::kNoDeclaredSize) return db::kNoDeclaredSize;
  if (!item.size_in_characters) return item.declared_size;
  // Character sizes are scaled by the widest character. For example, 25 characters at 4 bytes
  // gives 100, which still fits a slot, while 40 gives 160.
  return item.declared_size * description.max_bytes_per_character;
}

std::string SelectListText(const db::StatementDescription& description) {
  std::string text = "  item  name                  type                      declared size\n";
  // Each item is formatted into this buffer. %-20.20s cuts names longer than 20 characters so the
  // columns stay aligned; the type is padded but not cut.
  char line[256];
  int position = 0;
  for (const db::ItemDescription& item : description.items) {
    // The position is incremented before printing, so the first item is numbered 1.
    std::snprintf(line, sizeof line, "  %4d  %-20.20s  %-24s  %s\n", ++position, item.name.c_str(),
                  item.type.c_str(), SizeText(item, description).c_str());
    text += line;
  }
  return text;
}

Findings StatementFindings(const db::StatementDescription& description) {
  Findings findings;
  const int item_count = static_cast<int>(description.items.size());
  // A statement that is no query yields only this one error. The item count only chooses the
  // reason: none means no rows come back, and any items mean result columns from a statement that
  // does more than read.
  if (!description.is_query) {
    findings.push_back({Severity::kError,
                        DatabaseFailureText(
                            DatabaseStage::kOpen, kNotAQuery, "",
                            item_count == 0 ? "it returns no rows" : "it does not only read", "")});
    return findings;
  }
  // Too many items is reported but does not stop the checks. The loop below still examines the
  // first kColumnCount items.
  if (item_count > kColumnCount) {
    findings.push_back(
        {Severity::kError,
         DatabaseFailureText(DatabaseStage::kOpen, kTooManyItems, "",
                             "the select list has " + std::to_string(item_count) + " items", "")});
  }
  // Unsized items are collected into one comma-separated list, so together they make a single
  // finding rather than one each.
  std::string unsized;
  // Only positions up to kColumnCount are checked. With 31 items, the 31st gets no size finding.
  for (int position = 1; position <= item_count && position <= kColumnCount; ++position) {
    const db::ItemDescription& item = description.items[position - 1];
    const int bytes = MaxItemBytes(item, description);
    if (bytes == db::kNoDeclaredSize) {
      unsized += (unsized.empty() ? "" : ", ") + ItemName(position, item);
    } else if (bytes > kSlotSize) {
      findings.push_back(
          {Severity::kWarning,
           ItemName(position, item) + " can be up to " + std::to_string(bytes) + " bytes in " +
               EncodingName(description) +
               ", over the 100 an item may have: a row with a longer one is refused (status " +
               std::to_string(kItemTruncated) + ")"});
    }
  }
  if (!unsized.empty()) {
    findings.push_back({Severity::kShown,
                        "no declared size, so only the rows tell whether a "
                        "text is over 100 bytes: " +
                            unsized});
  }
  // For a query, this encoding line is always pushed last, so a query with nothing else to report
  // still yields one finding.
  findings.push_back(
      {Severity::kShown,
       description.client_encoding.empty()
           ? "the client encoding is not told on this route; a character is counted as up to " +
                 Bytes(description.max_bytes_per_character)
           : "the client encoding is " + description.client_encoding + ", up to " +
                 Bytes(description.max_bytes_per_character) + " a character"});
  return findings;
}

}  // namespace kelvador
