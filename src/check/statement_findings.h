#ifndef KELVADOR_CHECK_STATEMENT_FINDINGS_H_
#define KELVADOR_CHECK_STATEMENT_FINDINGS_H_

#include <string>

#include "db/session.h"
#include "kelvador/finding.h"

namespace kelvador {

// The most bytes an item's text can take in the client encoding of
// `description`, or db::kNoDeclaredSize.
int MaxItemBytes(const db::ItemDescription& item, const db::StatementDescription& description);

// The select list as described: one line per item with its position, name,
// declared type and declared size, under a heading.
std::string SelectListText(const db::StatementDescription& description);

// What the description of a statement the database prepared tells before a
// run: errors for a statement that is no query and for more than 30 items,
// a warning for each fetched item whose text can pass 100 bytes, and, shown
// without severity, the items without a declared size and the client encoding.
Findings StatementFindings(const db::StatementDescription& description);

}  // namespace kelvador

#endif  // KELVADOR_CHECK_STATEMENT_FINDINGS_H_
