#include "driver/run_sequence.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/kelvador_sql.h"
#include "db/sqlhlp.h"
#include "definition/definition_reader.h"
#include "driver/arguments.h"
#include "driver/progress_line.h"
#include "kelvador/run_state.h"
#include "kelvador/status.h"
#include "platform/file_lookup.h"
#include "platform/paths.h"
#include "platform/temp_files.h"
#include "records/download_writer.h"
#include "records/sort/memory_budget.h"
#include "records/record_builder.h"
#include "records/record_list.h"
#include "settings/settings_file.h"

namespace kelvador {
namespace {

constexpr char kSchemaName[] = "VTSYSTEM";
constexpr std::size_t kMaxServiceLength = 41;

void ReadSystemSettings(SystemSettings* settings) {
  *settings = SystemSettings{};
  const std::string file_name = ResolveFileName(SettingsFilePath());
  std::string net8 = ReadSystemSetting("", "NET8", 0, file_name);
  if (!net8.empty() && net8.size() <= kMaxServiceLength) settings->net8 = std::move(net8);
  settings->login = ReadSystemSetting("", "LOGIN", 0, file_name);
  settings->pass = ReadSystemSetting("", "PASS", 0, file_name);
  settings->db_system = ReadSystemSetting("", "DB_SYSTEM", 0, file_name);
}

// The settings the environment gives the run, read once here.
void ReadRunOptions(RunOptions* options) {
  const char* budget = std::getenv(kMemoryBudgetVariable);
  options->memory_budget = budget != nullptr ? MemoryBudgetFromText(budget) : 0;
  options->system_temp_folder = SystemTempFolder();
}

// Everything the run prints once rows are fetched goes through here: the
// progress line is cleared first, so that a message never lands inside it when
// standard output and standard error reach the same terminal.
void Print(ProgressLine* progress_line, const std::string& text) {
  if (progress_line != nullptr) progress_line->Finish();
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Fetches every row, turning each into a record, until 1403 or an error.
void FetchAllRows(RunState& run, db::Session& session, ProgressLine* progress_line) {
  const RecordShape shape(run.layout);
  run.record_buffer.resize(shape.length());
  for (;;) {
    run.row_slots.Clear();
    run.last_status = FetchRow(session, run.row_slots);
    if (run.last_status != 0) {
      if (run.last_status != kNoFurtherRow) {
        Print(progress_line, "Fehler Lesen in Leseschleife " + std::to_string(run.last_status));
      }
      return;
    }
    BuildRecord(shape, run.row_slots, run.record_buffer.data());
    AddRecord(run, run.record_buffer);
    ++run.record_count;
    if (run.progress) run.progress->RowFetched(run.record_count);
  }
}

// Writes the records to the download file and prints how that went.
// Returns 0, or -1 when the file could not be opened or written.
int WriteRecords(RunState& run, ProgressLine* progress_line) {
  const bool debug = run.arguments.debug_flag != 0;
  if (debug) Print(progress_line, "Str WriteFile\n");
  // What was printed comes before records written to the same terminal or pipe.
  std::fflush(stdout);
  const int written = WriteFile(run);
  if (written == kOutputNotOpened) {
    Print(progress_line, "Ausgabedatei konnte nicht geoeffnet \n");
    return -1;
  }
  if (written != 0) {
    Print(progress_line, "Ausgabedatei konnte nicht geschrieben werden \n");
    return -1;
  }
  if (debug) Print(progress_line, "End WriteFile\n");
  return 0;
}

}  // namespace

int RunExtraction(int argc, char** argv) {
  RunState run;
  run.last_status = ParseArguments(argc, argv, &run.arguments);
  if (run.last_status != 0) return run.last_status;

  ReadRunOptions(&run.options);
  ReadSystemSettings(&run.settings);

  std::unique_ptr<db::Session> session;
  run.last_status =
      dbConnect(run.settings.login, run.settings.pass, run.settings.net8, kSchemaName, &session);
  if (run.last_status != 0) {
    std::printf("dbConnect_Status: %d\n", run.last_status);
    return kExitOk;
  }

  ClearColumnLayout(run);
  run.last_status = GetIniValues(run, run.arguments.section_name);
  if (run.last_status != 0) return run.last_status;

  run.record_count = 0;
  const std::unique_ptr<ProgressLine> progress_line = ProgressLine::ForStandardError();
  run.progress = progress_line.get();
  const std::string statement = run.statement;
  run.last_status = OpenQuery(*session, statement);
  if (run.last_status == 0) {
    FetchAllRows(run, *session, progress_line.get());
    run.last_status = CloseQuery(*session);
  } else {
    Print(progress_line.get(), "OpenQuery_Status: " + std::to_string(run.last_status) + "\n");
  }

  if (run.record_count != 0) {
    run.last_status = WriteRecords(run, progress_line.get());
    if (run.last_status != 0) run.record_count = 0;
  }
  Print(progress_line.get(), std::to_string(run.record_count) + " Saetze kopiert in Datei " +
                                 run.arguments.target_file_name + " \n");
  run.progress = nullptr;
  FreeRecords(run);
  return kExitOk;
}

}  // namespace kelvador
