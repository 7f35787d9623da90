/*
 * Carries out kelvador-check: it prints the working folder and the settings file's values, then
 * reads the section's statement and layout into a RunState as a run would, and then connects
 * read-only and has the database describe the statement without executing it. Each stage adds
 * Findings to one list instead of stopping, so a later stage still runs after an earlier one
 * reports a problem. The database stage needs readable settings and a service text. Describing the
 * statement also needs the definition to have been read. At the end every finding is printed with
 * its severity, and the worst of them becomes the exit status.
 */
#include "check/installation_check.h"

#include <memory>

#include "check/statement_findings.h"
#include "db/sqlhlp.h"
#include "definition/definition_check.h"
#include "definition/definition_reader.h"
#include "driver/diagnostics.h"
#include "kelvador/run_state.h"
#include "kelvador/status.h"
#include "platform/atomic_file.h"
#include "platform/file_lookup.h"
#include "platform/paths.h"
#include "platform/whole_file.h"
#include "records/field_format.h"
#include "records/record_builder.h"
#include "settings/service_mask.h"
#include "settings/settings_check.h"
#include "settings/settings_file.h"

namespace kelvador {
namespace {

// The schema handed to ConnectReadOnly for the check's connect.
constexpr char kSchemaName[] = "VTSYSTEM";

// Writes the bytes unformatted, so a '%' in a statement or name comes out as it is.
void Print(std::FILE* out, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out);
}

// An empty value prints as "(empty)", which keeps a blank setting apart from one that is missing
// ("(not set)").
std::string Shown(const std::string& value) { return value.empty() ? "(empty)" : value; }

void PrintSettings(const SettingsInspection& settings, std::FILE* out) {
  Print(out, "settings file:    " + settings.path + "\n");
  if (!settings.readable) return;
  const SystemSettings& values = settings.values;
  const bool* found = settings.found;
  // Pads the key to 11 columns, e.g. "NET8" gets 7 spaces and "DB_SYSTEM" 2; a key longer than 11
  // characters would break the padding arithmetic.
  auto line = [out](const char* key, bool present, const std::string& shown) {
    Print(out, std::string("  ") + key + std::string(11 - std::string(key).size(), ' ') +
                   (present ? shown : "(not set)") + "\n");
  };
  line("NET8", found[0], Shown(MaskServiceSecrets(values.net8)));
  line("LOGIN", found[1], Shown(values.login));
  // The password itself is never printed, only whether it is empty.
  line("PASS", found[2], settings.pass_empty ? "(empty)" : std::string(kMaskedSecret));
  line("DB_SYSTEM", found[3], Shown(values.db_system));
}

void PrintLayout(const RunState& run, std::FILE* out) {
  Print(out, "record layout:\n");
  Print(out, "  column  name                  format  width  offset\n");
  std::size_t offset = 0;
  char line[256];
  // Offsets advance only for contributing columns, so for CHAR width 10 then DEC width 5 the
  // offsets are 0 and 10.
  for (int column = 1; column <= kColumnCount; ++column) {
    const ColumnSpec& spec = run.layout[column - 1];
    if (spec.name.empty()) continue;
    const bool contributes = FieldFormatNamed(spec.format) != FieldFormat::kNone && spec.width > 0;
    if (contributes) {
      std::snprintf(line, sizeof line, "  %6d  %-20.20s  %-6s  %5d  %6zu\n", column,
                    spec.name.c_str(), spec.format.c_str(), static_cast<int>(spec.width), offset);
      offset += static_cast<std::size_t>(spec.width);
    } else {
      std::snprintf(line, sizeof line, "  %6d  %-20.20s  %-6s  %5d  (contributes nothing)\n",
                    column, spec.name.c_str(), spec.format.c_str(), static_cast<int>(spec.width));
    }
    Print(out, line);
  }
  // The length comes from RecordShape, the shape the record builder uses, not from the offsets
  // summed above.
  Print(out, "  record length " + std::to_string(RecordShape(run.layout).length()) + "\n");
}

// Connects read-only as kelvador does and has the database prepare and
// describe the statement without running it; adds what failed and what the
// select list shows.
void CheckDatabase(const RunState& run, bool statement_read, Findings* findings, std::FILE* out) {
  const SystemSettings& settings = run.settings;
  std::unique_ptr<db::Session> session;
  // Only this masked text is printed or reported; the unmasked service goes to ConnectReadOnly
  // alone.
  const std::string service = MaskServiceSecrets(settings.net8);
  db::SessionError error;
  const int connected =
      ConnectReadOnly(settings.login, settings.pass, settings.net8, kSchemaName, &session, &error);
  // A failed connect is an error and ends the database stage, since nothing can be described
  // without a session.
  if (connected != 0) {
    findings->push_back(
        {Severity::kError, DatabaseFailureText(DatabaseStage::kConnect, connected, error.sqlstate,
                                               error.message, "to " + Shown(service))});
    return;
  }
  Print(out, "database:         connected read-only to " + service + "\n");
  // Without a statement, only the connect is checked.
  if (!statement_read) return;
  db::StatementDescription description;
  const int described = session->DescribeStatement(run.statement, &description);
  if (described != 0) {
    // This error belongs to the describe and shadows the connect's error above.
    const db::SessionError& error = session->LastError();
    findings->push_back({Severity::kError, DatabaseFailureText(DatabaseStage::kOpen, described,
                                                               error.sqlstate, error.message, "")});
    return;
  }
  // A statement the session could not describe is a note, not a failure.
  if (!description.described) {
    Print(out, "  " + description.note + "\n");
    findings->push_back({Severity::kShown, "the statement was not described: " + description.note});
    return;
  }
  const int item_count = static_cast<int>(description.items.size());
  Print(out, "  the statement was described without running it; its select list has " +
                 std::to_string(item_count) + " items\n");
  Print(out, "  " + description.note + "\n");
  Print(out, "select list:\n" + SelectListText(description));
  const Findings described_findings = StatementFindings(description);
  findings->insert(findings->end(), described_findings.begin(), described_findings.end());
  // The layout is checked against the select list only for a query of at most kColumnCount items.
  if (description.is_query && item_count <= kColumnCount) {
    const Findings beyond = CheckSelectList(run.layout, item_count);
    findings->insert(findings->end(), beyond.begin(), beyond.end());
  }
}

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kShown:
      break;
  }
  // kShown prints as "note".
  return "note";
}

}  // namespace

// An error sets the worst status at once, and a warning raises it only from clean: warning, error,
// warning gives kCheckErrors.
int WorstStatus(const Findings& findings) {
  int worst = kCheckClean;
  for (const Finding& finding : findings) {
    if (finding.severity == Severity::kError) worst = kCheckErrors;
    if (finding.severity == Severity::kWarning && worst == kCheckClean) worst = kCheckWarnings;
  }
  return worst;
}

int CheckInstallation(const std::string& section, const std::string& terminal_name,
                      std::FILE* out) {
  Findings findings;
  Print(out, "working folder:   " + Shown(CurrentFolder()) + "\n");

  const SettingsInspection settings = InspectSettingsFile(ResolveFileName(SettingsFilePath()));
  PrintSettings(settings, out);
  findings.insert(findings.end(), settings.findings.begin(), settings.findings.end());

  RunState run;
  run.arguments.section_name = section;
  run.arguments.terminal_name = terminal_name;
  run.settings = settings.values;
  // The inspection keeps no password: it is read again as the run reads it.
  run.settings.pass = ReadSystemSetting("", "PASS", 0, ResolveFileName(SettingsFilePath()));
  // A service longer than kMaxServiceLength is cleared, so the database stage below is skipped.
  if (run.settings.net8.size() > kMaxServiceLength) run.settings.net8.clear();

  bool statement_read = false;
  // found[3] is DB_SYSTEM, which names the definition file.
  if (settings.readable && settings.found[3]) {
    const std::string path = DefinitionFilePath(".", run.settings.db_system);
    Print(out, "definition file:  " + ResolveFileName(path) + "\n");
    Print(out, "section:          [" + section + "]\n");
    const std::unique_ptr<ProfileSource> source = OpenProfileFile(path);
    // When the section's statement cannot be read, the reason is explained and, if the file can be
    // read, its sections are listed.
    if (ReadDefinition(run, section, *source) != 0) {
      const Findings missing = ExplainMissingStatement(path, section);
      findings.insert(findings.end(), missing.begin(), missing.end());
      std::string text;
      if (ReadFileBytes(ResolveFileName(path), &text) == 0) {
        Print(out, "sections held:\n");
        for (const std::string& name : ListSections(text)) Print(out, "  [" + name + "]\n");
      }
    } else {
      statement_read = true;
      Print(out, "statement:\n ");
      Print(out, run.statement + "\n");
      PrintLayout(run, out);
      // Layout findings are gathered only once the statement has been read.
      const Findings layout = CheckDefinitionSection(*source, section, terminal_name);
      findings.insert(findings.end(), layout.begin(), layout.end());
    }
  }

  if (settings.readable && !run.settings.net8.empty()) {
    CheckDatabase(run, statement_read, &findings, out);
  }

  Print(out, "findings:\n");
  // With no findings, "none" is printed and the status is kCheckClean.
  if (findings.empty()) Print(out, "  none\n");
  for (const Finding& finding : findings) {
    Print(out, std::string("  ") + SeverityName(finding.severity) + ": " + finding.text + "\n");
  }
  return WorstStatus(findings);
}

}  // namespace kelvador
