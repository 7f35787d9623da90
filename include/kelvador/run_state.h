#ifndef KELVADOR_RUN_STATE_H_
#define KELVADOR_RUN_STATE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kelvador/row_slots.h"

namespace kelvador {

class RecordList;
class ProgressObserver;

// The command line, as checked by ParseArguments.
struct RunArguments {
  std::string section_name;      // at most 31 characters
  std::string terminal_name;     // at most 31 characters, pasted into the query
  std::string target_file_name;  // the download file
  std::int16_t replace_flag = 0;  // 0 append, 1 replace
  int debug_flag = 0;             // 1 prints the trace lines
};

// The connection settings read from the system settings file, deciphered.
struct SystemSettings {
  std::string net8;  // service text, 1 to 41 characters or empty
  std::string login;
  std::string pass;
  std::string db_system;  // names the definition file
};

// Settings of the run that come from the process's environment, read once by
// the driver and handed to the stages.
struct RunOptions {
  // Bytes the records may hold before sorted runs go to temporary files; 0
  // takes DefaultMemoryBudgetBytes() (records/sort/memory_budget.h).
  std::size_t memory_budget = 0;
  // Where run files go when the download file's folder takes none (a device,
  // a FIFO, a folder this user cannot write); empty: none are made there.
  std::string system_temp_folder;
  // KELVADOR_STATUS_FILE: where the run's outcome is written; empty: nowhere.
  std::string status_file;
  // KELVADOR_EXIT_ON_ERROR=1: a failed connect, open, fetch or write ends the
  // run with 10 to 13 instead of 0.
  bool exit_on_error = false;
};

// One output column: enabled when `name` is not empty.
struct ColumnSpec {
  std::string name;     // at most 99 characters
  std::string format;   // "CHAR", "DEC", "TXT"; anything else contributes nothing
  std::int32_t width = 0;
};

// Columns 1 to 30 are entries 0 to 29.
using ColumnLayout = std::array<ColumnSpec, kColumnCount>;

// Owns a record list. The deleter comes with the list from records/, so that a
// RunState can be destroyed where RecordList is not known.
using RecordListPtr = std::unique_ptr<RecordList, void (*)(RecordList*)>;

// Everything one extraction works on. The run sequence owns the single
// instance and hands it to the stages; nothing of it lives in globals.
struct RunState {
  RunState() = default;
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  RunArguments arguments;
  RunOptions options;
  SystemSettings settings;
  std::int32_t last_status = 0;
  std::int32_t record_count = 0;   // rows fetched and turned into records
  std::string statement;           // the extraction statement (ExtractionDefinition)
  ColumnLayout layout;
  RowSlots row_slots;
  std::string record_buffer;       // the record being built
  RecordListPtr record_list{nullptr, nullptr};  // none until the first AddRecord
  ProgressObserver* progress = nullptr;     // not owned; none: nothing is reported
};

}  // namespace kelvador

#endif  // KELVADOR_RUN_STATE_H_
