#include "driver/run_sequence.h"

#include <cstdio>

#include "db/kelvador_sql.h"
#include "db/sqlhlp.h"
#include "definition/definition_check.h"
#include "definition/definition_reader.h"
#include "driver/arguments.h"
#include "driver/diagnostics.h"
#include "driver/run_report.h"
#include "kelvador/run_state.h"
#include "kelvador/status.h"
#include "platform/file_lookup.h"
#include "platform/paths.h"
#include "records/download_writer.h"
#include "records/progress_line.h"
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

// Where the connect went, fit to print: the masked service and the login.
std::string ConnectContext(const SystemSettings& settings) {
  if (settings.net8.empty()) return "(NET8 is empty or unusable)";
  std::string context = "to " + MaskServiceSecrets(settings.net8);
  if (!settings.login.empty()) context += " as " + settings.login;
  return context;
}

// Fetches every row, turning each into a record, until 1403 or an error.
// Returns the error status, or 0 when the rows ended normally.
int FetchAllRows(RunState& run, RunReport& report) {
  const RecordShape shape(run.layout);
  run.record_buffer.resize(shape.length());
  for (;;) {
    run.row_slots.Clear();
    run.last_status = FetchRow(*run.session, run.row_slots);
    if (run.last_status != 0) {
      if (run.last_status == kNoFurtherRow) return 0;
      if (run.progress) run.progress->Finish();
      std::printf("Fehler Lesen in Leseschleife %d", run.last_status);
      return run.last_status;
    }
    shape.Build(run.row_slots, run.record_buffer.data());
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

}  // namespace

RunState::RunState() = default;
RunState::~RunState() = default;

int RunExtraction(int argc, char** argv, const RunOptions& options) {
  RunState run;
  RunReport report(options);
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
  run.last_status = dbConnect(run.settings.login, run.settings.pass, run.settings.net8, kSchemaName,
                              &run.session);
  outcome.last_status = run.last_status;
  if (run.last_status != 0) {
    std::printf("dbConnect_Status: %d\n", run.last_status);
    DiagnoseDatabaseFailure(DatabaseStage::kConnect, run.last_status, "", "",
                            ConnectContext(run.settings));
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
  run.progress = ProgressLine::ForStandardError();
  const std::string statement = run.statement;
  int item_count = 0;
  int fetch_status = 0;
  run.last_status = OpenQuery(*run.session, statement, &item_count);
  if (run.last_status == 0) {
    Diagnose(CheckSelectList(run.layout, item_count));
    report.Reach("fetch");
    fetch_status = FetchAllRows(run, report);
    if (fetch_status != 0) report.Fail("fetch", kExitFetchFailed);
    run.last_status = CloseQuery(*run.session);
  } else {
    std::printf("OpenQuery_Status: %d\n", run.last_status);
    DiagnoseDatabaseFailure(DatabaseStage::kOpen, run.last_status, "", "",
                            "of section [" + run.arguments.section_name + "]");
    report.Fail("open", kExitOpenFailed);
  }
  outcome.rows_fetched = run.record_count;

  std::string write_failure;
  if (run.record_count != 0) {
    report.Reach("write");
    WriteResult written;
    run.last_status = WriteFile(run, &written);
    outcome.target_outcome = written.target_outcome;
    if (run.last_status != 0) {
      run.record_count = 0;
      write_failure = written.why;
      report.Fail("write", kExitWriteFailed);
    }
  }
  if (run.progress) run.progress->Finish();
  std::printf("%i Saetze kopiert in Datei %s \n", run.record_count,
              run.arguments.target_file_name.c_str());
  if (fetch_status != 0) {
    DiagnoseDatabaseFailure(DatabaseStage::kFetch, fetch_status, "", "",
                            "after " + std::to_string(outcome.rows_fetched) + " rows");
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
