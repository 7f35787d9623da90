#ifndef KELVADOR_CHECK_INSTALLATION_CHECK_H_
#define KELVADOR_CHECK_INSTALLATION_CHECK_H_

#include <cstdio>
#include <string>

#include "kelvador/finding.h"

namespace kelvador {

// Exit statuses of kelvador-check: the worst finding.
inline constexpr int kCheckClean = 0;
inline constexpr int kCheckWarnings = 1;
inline constexpr int kCheckErrors = 2;

// Checks the extraction of `section` for `terminal_name` from the working
// folder as kelvador would run it, without fetching a row: prints to `out` the
// files it resolved, the settings (secrets masked), the sections of the
// definition file when the section is missing, the record layout, what the
// database said of the statement and every finding with its severity. Returns
// kCheckClean, kCheckWarnings or kCheckErrors by the worst finding.
int CheckInstallation(const std::string& section, const std::string& terminal_name, std::FILE* out);

// The exit status for the worst of `findings`.
int WorstStatus(const Findings& findings);

}  // namespace kelvador

#endif  // KELVADOR_CHECK_INSTALLATION_CHECK_H_
