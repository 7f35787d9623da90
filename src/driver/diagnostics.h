#ifndef KELVADOR_DRIVER_DIAGNOSTICS_H_
#define KELVADOR_DRIVER_DIAGNOSTICS_H_

#include <string>
#include <string_view>

#include "kelvador/finding.h"

namespace kelvador {

// Lines for operators on standard error, one per problem, in English, each
// starting "kelvador: ". Standard output is flushed before every line, and the
// run writes them only where its standard output stands at the start of a
// line, so a log that takes both streams keeps every line whole. No line ever
// holds a password: service texts are printed masked.

// Writes "kelvador: <text>" and a line feed.
void Diagnose(std::string_view text);

// Writes every finding's text, in order.
void Diagnose(const Findings& findings);

// The database steps whose failure the run reports.
enum class DatabaseStage { kConnect, kOpen, kFetch };

// Reports a failed database step: `context` (what was tried, e.g. the masked
// service), the status with its meaning, and the database's own SQLSTATE or
// native code and message where the session gave them (empty texts are left
// out).
void DiagnoseDatabaseFailure(DatabaseStage stage, int status, std::string_view sqlstate,
                             std::string_view message, std::string_view context);

// The line DiagnoseDatabaseFailure writes, without "kelvador: ".
std::string DatabaseFailureText(DatabaseStage stage, int status, std::string_view sqlstate,
                                std::string_view message, std::string_view context);

// What a database status means in words ("table or view does not exist"), or
// the empty text for a status without a fixed meaning.
std::string_view StatusMeaning(int status);

}  // namespace kelvador

#endif  // KELVADOR_DRIVER_DIAGNOSTICS_H_
