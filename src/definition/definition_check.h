#ifndef KELVADOR_DEFINITION_DEFINITION_CHECK_H_
#define KELVADOR_DEFINITION_DEFINITION_CHECK_H_

#include <string>
#include <string_view>
#include <vector>

#include "definition/profile_source.h"
#include "kelvador/finding.h"
#include "kelvador/run_state.h"

namespace kelvador {

// The section names of an initialization text in file order, as written
// (trimmed), by the same header rules as the definition reader.
std::vector<std::string> ListSections(std::string_view text);

// Why `section` gives no statement from the definition file `path`: the file
// cannot be read (with the system's reason), looks like UTF-16, has no such
// section (naming the sections it holds) or the section has no SQL001. Errors
// only; empty when the file does give a statement.
Findings ExplainMissingStatement(const std::string& path, std::string_view section);

// Warnings on the statement lines and the layout of `section`, read through
// `source` as the run reads them: a gap among the SQLnnn lines, a line over 199
// characters, an enabled column whose FTYP is not exactly CHAR, DEC or TXT or
// whose FLEN has no digits, over 3 characters, is negative or 0, a FELD without
// FTYP or FLEN or the reverse, "$parm01" with an empty terminal name.
Findings CheckDefinitionSection(const ProfileSource& source, std::string_view section,
                                std::string_view terminal_name);

// Warnings for enabled columns beyond the `item_count` items of the select list.
Findings CheckSelectList(const ColumnLayout& layout, int item_count);

}  // namespace kelvador

#endif  // KELVADOR_DEFINITION_DEFINITION_CHECK_H_
