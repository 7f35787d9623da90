#include "driver/run_sequence.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "db/kelvador_sql.h"
#include "db/sqlhlp.h"
#include "definition/definition_check.h"
#include "definition/definition_reader.h"
#include "driver/arguments.h"
#include "driver/diagnostics.h"
#include "driver/progress_line.h"
#include "driver/run_report.h"
#include "kelvador/run_state.h"
#include "kelvador/status.h"
#include "platform/append_journal.h"
#include "platform/file_lookup.h"
#include "platform/paths.h"
#include "platform/secure_wipe.h"
#include "platform/target_path.h"
#include "platform/temp_files.h"
#include "records/download_writer.h"
#include "records/sort/memory_budget.h"
#include "records/record_builder.h"
#include "records/record_list.h"
#include "settings/service_mask.h"
#include "settings/settings_check.h"
#include "settings/settings_file.h"

namespace kelvador {
namespace {

constexpr char kSchemaName[] = "VTSYSTEM";
constexpr int kRowsBetweenReports = 1 << 16;  // rows between refreshes of the ending report

void ReadSystemSettings(const std::string& file_name, SystemSettings* settings) {
  *settings = SystemSettings{};
  std::string net8 = ReadSystemSetting("", "NET8", 0, file_name);
  if (!net8.empty() && net8.size() <= kMaxServiceLength) settings->net8 = std::move(net8);
  settings->login = ReadSystemSetting("", "LOGIN", 0, file_name);
  settings->pass = ReadSystemSetting("", "PASS", 0, file_name);
  settings->db_system = ReadSystemSetting("", "DB_SYSTEM", 0, file_name);
}

// The settings the environment and the system give the run, read once here:
// the memory budget an operator sets, or else the one the process's memory
// limits leave.
void ReadRunOptions(RunOptions* options) {
  const char* budget = std::getenv(kMemoryBudgetVariable);
  options->memory_budget = budget != nullptr ? MemoryBudgetFromText(budget) : 0;
  if (options->memory_budget == 0) options->memory_budget = DefaultMemoryBudgetBytes();
  options->system_temp_folder = SystemTempFolder();
  const char* status_file = std::getenv("KELVADOR_STATUS_FILE");
  options->status_file = status_file != nullptr ? status_file : "";
  const char* strict = std::getenv("KELVADOR_EXIT_ON_ERROR");
  options->exit_on_error = strict != nullptr && std::string(strict) == "1";
}

// Everything the run prints once rows are fetched goes through here: the
// progress line is cleared first, so that a message never lands inside it when
// standard output and standard error reach the same terminal.
void Print(ProgressLine* progress_line, const std::string& text) {
  if (progress_line != nullptr) progress_line->Finish();
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Where the connect went, fit to print: the masked service and the login.
std::string ConnectContext(const SystemSettings& settings) {
  if (settings.net8.empty()) return "(NET8 is empty or unusable)";
  std::string context = "to " + MaskServiceSecrets(settings.net8);
  if (!settings.login.empty()) context += " as " + settings.login;
  return context;
}

// Tells a failed database call on standard error with the database's own
// words, and keeps them for the status file. A password never reaches the
// message: the databases do not repeat it.
void ReportDatabaseFailure(DatabaseStage stage, int status, const db::SessionError& error,
                           std::string_view context, RunOutcome& outcome) {
  // One line: a database's message may span several, indented by tabs.
  std::string message;
  for (const char c : error.message) {
    const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    if (!blank) {
      message += c;
    } else if (!message.empty() && message.back() != ' ') {
      message += ' ';
    }
  }
  while (!message.empty() && message.back() == ' ') message.pop_back();
  if (error.sqlstate.empty() && error.native_code != 0) {
    message = "error " + std::to_string(error.native_code) + (message.empty() ? "" : ": ") + message;
  }
  DiagnoseDatabaseFailure(stage, status, error.sqlstate, message, context);
  outcome.sqlstate = error.sqlstate;
  outcome.message = message;
}

// Fetches every row, turning each into a record, until 1403 or an error.
// Returns the error status, or 0 when the rows ended normally.
int FetchAllRows(RunState& run, db::Session& session, ProgressLine* progress_line,
                 RunReport& report) {
  const RecordShape shape(run.layout);
  run.record_buffer.resize(shape.length());
  for (;;) {
    run.row_slots.Clear();
    run.last_status = FetchRow(session, run.row_slots);
    if (run.last_status != 0) {
      if (run.last_status == kNoFurtherRow) return 0;
      Print(progress_line, "Fehler Lesen in Leseschleife " + std::to_string(run.last_status));
      return run.last_status;
    }
    BuildRecord(shape, run.row_slots, run.record_buffer.data());
    AddRecord(run, run.record_buffer);
    ++run.record_count;
    if (run.progress) run.progress->RowFetched(run.record_count);
    if (run.record_count % kRowsBetweenReports == 0) {
      report.outcome().rows_fetched = run.record_count;
      report.Refresh();
    }
  }
}

// Reads the statement and layout of the section as GetIniValues does, and
// reports why a section gives no statement or what in it looks wrong.
int ReadDefinitionFile(RunState& run) {
  const std::string path = DefinitionFilePath(".", run.settings.db_system);
  const std::unique_ptr<ProfileSource> source = OpenProfileFile(path);
  const std::string& section = run.arguments.section_name;
  const int status = ReadDefinition(run, section, *source);
  if (status != 0) {
    Diagnose(ExplainMissingStatement(path, section));
  } else {
    Diagnose(CheckDefinitionSection(*source, section, run.arguments.terminal_name));
  }
  return status;
}

// Writes the records to the download file and prints how that went; `*written`
// tells what became of the target and why writing failed.
// Returns 0, or -1 when the file could not be opened or written.
int WriteRecords(RunState& run, ProgressLine* progress_line, WriteResult* written) {
  const bool debug = run.arguments.debug_flag != 0;
  if (debug) Print(progress_line, "Str WriteFile\n");
  // What was printed comes before records written to the same terminal or pipe.
  std::fflush(stdout);
  const int status = WriteFile(run, written);
  if (status == kOutputNotOpened) {
    Print(progress_line, "Ausgabedatei konnte nicht geoeffnet \n");
    return -1;
  }
  if (status != 0) {
    Print(progress_line, "Ausgabedatei konnte nicht geschrieben werden \n");
    return -1;
  }
  if (debug) Print(progress_line, "End WriteFile\n");
  return 0;
}

}  // namespace

int RunExtraction(int argc, char** argv) {
  RunState run;
  ReadRunOptions(&run.options);
  RunReport report(run.options);
  RunOutcome& outcome = report.outcome();
  run.last_status = ParseArguments(argc, argv, &run.arguments);
  if (run.last_status != 0) {
    outcome.last_status = run.last_status;
    report.Fail("arguments", 0);
    return report.Finish(run.last_status);
  }
  outcome.target = run.arguments.target_file_name;
  outcome.mode = run.arguments.replace_flag == 1 ? "replace" : "append";

  report.Reach("settings");
  const std::string settings_file = ResolveFileName(SettingsFilePath());
  ReadSystemSettings(settings_file, &run.settings);
  const SettingsInspection inspection = InspectSettingsFile(settings_file);
  Diagnose(inspection.findings);

  report.Reach("connect");
  std::unique_ptr<db::Session> session;
  db::SessionError connect_error;
  run.last_status =
      dbConnect(run.settings.login, run.settings.pass, run.settings.net8, kSchemaName, &session,
                &connect_error);
  outcome.last_status = run.last_status;
  // The client library keeps what it needs; a core or a swapped page of this
  // process shows no password from here on.
  SecureWipe(run.settings.pass);
  if (run.last_status != 0) {
    std::printf("dbConnect_Status: %d\n", run.last_status);
    ReportDatabaseFailure(DatabaseStage::kConnect, run.last_status, connect_error,
                          ConnectContext(run.settings), outcome);
    report.Fail(inspection.readable ? "connect" : "settings", kExitConnectFailed);
    return report.Finish(kExitOk);
  }

  report.Reach("definition");
  ClearColumnLayout(run);
  run.last_status = ReadDefinitionFile(run);
  outcome.last_status = run.last_status;
  if (run.last_status != 0) {
    report.Fail("definition", 0);
    return report.Finish(run.last_status);
  }

  report.Reach("open");
  run.record_count = 0;
  const std::unique_ptr<ProgressLine> progress_line = ProgressLine::ForStandardError();
  run.progress = progress_line.get();
  const std::string statement = run.statement;
  int item_count = 0;
  int fetch_status = 0;
  db::SessionError fetch_error;
  run.last_status = OpenQuery(*session, statement, &item_count);
  if (run.last_status == 0) {
    Diagnose(CheckSelectList(run.layout, item_count));
    report.Reach("fetch");
    fetch_status = FetchAllRows(run, *session, progress_line.get(), report);
    if (fetch_status != 0) {
      fetch_error = session->LastError();  // before the close can change it
      report.Fail("fetch", kExitFetchFailed);
    }
    run.last_status = CloseQuery(*session);
  } else {
    Print(progress_line.get(), "OpenQuery_Status: " + std::to_string(run.last_status) + "\n");
    ReportDatabaseFailure(DatabaseStage::kOpen, run.last_status, session->LastError(),
                          "of section [" + run.arguments.section_name + "]", outcome);
    report.Fail("open", kExitOpenFailed);
  }
  outcome.rows_fetched = run.record_count;

  std::string write_failure;
  if (run.record_count != 0) {
    report.Reach("write");
    WriteResult written;
    run.last_status = WriteRecords(run, progress_line.get(), &written);
    outcome.target_outcome = written.target_outcome;
    if (run.last_status != 0) {
      run.record_count = 0;
      write_failure = written.why;
      report.Fail("write", kExitWriteFailed);
    }
  } else {
    // A wait for another run's lock is told on standard error, after what
    // was printed so far.
    std::fflush(stdout);
    // Nothing is written, but the folder is still tidied of what killed runs
    // left there, and only a name that is no planted link is recovered.
    const TargetPath target = ResolveTarget(run.arguments.target_file_name);
    RemoveAbandonedTempFilesBeside(target);
    if (target.kind == TargetPath::Kind::kFile) RecoverUnfinishedAppend(target.path);
  }
  Print(progress_line.get(), std::to_string(run.record_count) + " Saetze kopiert in Datei " +
                                 run.arguments.target_file_name + " \n");
  run.progress = nullptr;
  if (fetch_status != 0) {
    ReportDatabaseFailure(DatabaseStage::kFetch, fetch_status, fetch_error,
                          "after " + std::to_string(outcome.rows_fetched) + " rows", outcome);
  }
  if (!write_failure.empty()) Diagnose("the download file was not written: " + write_failure);
  outcome.last_status = run.last_status;
  outcome.records_written = run.record_count;
  outcome.bytes = static_cast<std::int64_t>(run.record_count) *
                  static_cast<std::int64_t>(RecordShape(run.layout).length());
  FreeRecords(run);
  report.Reach("done");
  return report.Finish(kExitOk);
}

}  // namespace kelvador
