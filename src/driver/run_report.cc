/*
 * Writes the status file as one JSON line and keeps a ready ending text for signals. With a status
 * file set, the constructor arms the ending file and the signal hook. Each Reach and Refresh
 * renders the outcome again with a marker number as the exit status, splits the text around that
 * marker and hands both halves to SetEndingText, so a handler can put its own status between them.
 * Fail keeps only the first failure, and Finish applies the strict exit status and writes the
 * final text atomically.
 */
#include "driver/run_report.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "driver/diagnostics.h"
#include "platform/atomic_file.h"
#include "platform/signals.h"

namespace kelvador {
namespace {

// Stands for the exit status in the text a signal writes: the handler puts
// the signal's status in its place.
constexpr int kSignalStatusMark = 1234567891;

// ordered_json keeps the keys in the order they are inserted here.
nlohmann::ordered_json ToJson(const RunOutcome& outcome) {
  nlohmann::ordered_json json;
  json["stage"] = outcome.stage;
  json["last_status"] = outcome.last_status;
  json["exit_status"] = outcome.exit_status;
  json["rows_fetched"] = outcome.rows_fetched;
  json["records_written"] = outcome.records_written;
  json["bytes"] = outcome.bytes;
  // Rounds to milliseconds: 1.23456 becomes 1.235.
  json["seconds"] = std::round(outcome.seconds * 1000) / 1000;
  json["target"] = outcome.target;
  json["mode"] = outcome.mode;
  json["target_outcome"] = outcome.target_outcome;
  json["sqlstate"] = outcome.sqlstate;
  json["message"] = outcome.message;
  return json;
}

std::string Dump(const nlohmann::ordered_json& json) {
  // Names and messages need not be UTF-8; what is not is replaced, not refused.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string StatusFileText(const RunOutcome& outcome) { return Dump(ToJson(outcome)); }

RunReport::RunReport(const RunOptions& options)
    : options_(options), start_(std::chrono::steady_clock::now()) {
  // Without a status file no signal hook is set, and Refresh returns at once.
  if (options_.status_file.empty()) return;
  ArmEndingFile(options_.status_file);
  SetEndingSignalHook(WriteEndingFile);
  Refresh();
}

void RunReport::Reach(std::string_view stage) {
  outcome_.stage = stage;
  Refresh();
}

void RunReport::Fail(std::string_view stage, int strict_exit) {
  // A later failure changes neither the stage nor the strict status.
  if (!failed_stage_.empty()) return;
  failed_stage_ = stage;
  strict_exit_ = strict_exit;
}

void RunReport::Refresh() {
  if (options_.status_file.empty()) return;
  RunOutcome ending = outcome_;
  if (!failed_stage_.empty()) ending.stage = failed_stage_;
  ending.exit_status = kSignalStatusMark;
  if (ending.stage == "write") {
    // A signal during an append may have changed the target only partly; a replace leaves it
    // untouched.
    ending.target_outcome = ending.mode == "append" ? "interrupted" : "untouched";
  }
  ending.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const std::string text = Dump(ToJson(ending));
  const std::size_t mark = text.find(std::to_string(kSignalStatusMark));
  // When the marker is not found, the ending text from the previous call stays.
  if (mark == std::string::npos) return;
  SetEndingText(std::string_view(text).substr(0, mark),
                std::string_view(text).substr(mark + std::to_string(kSignalStatusMark).size()));
}

int RunReport::Finish(int exit_status) {
  // The strict status applies only when the run would exit with 0; for example, a failed fetch
  // then gives 12.
  if (options_.exit_on_error && exit_status == 0 && strict_exit_ != 0) exit_status = strict_exit_;
  outcome_.exit_status = exit_status;
  if (!failed_stage_.empty()) outcome_.stage = failed_stage_;
  outcome_.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (!options_.status_file.empty()) {
    ArmEndingFile({});  // the run's own ending is written now
    std::string why;
    if (WriteFileAtomically(options_.status_file, StatusFileText(outcome_), &why) != 0) {
      // A failed write is only reported; the returned status stays the same.
      Diagnose("cannot write the status file " + options_.status_file + ": " + why);
    }
  }
  return exit_status;
}

}  // namespace kelvador
