#ifndef KELVADOR_DRIVER_RUN_REPORT_H_
#define KELVADOR_DRIVER_RUN_REPORT_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "kelvador/run_state.h"

namespace kelvador {

// Exit statuses under RunOptions::exit_on_error, by the first stage that failed.
inline constexpr int kExitConnectFailed = 10;
inline constexpr int kExitOpenFailed = 11;
inline constexpr int kExitFetchFailed = 12;
inline constexpr int kExitWriteFailed = 13;

// How a run ended, as KELVADOR_STATUS_FILE tells it.
struct RunOutcome {
  // "arguments", "settings", "connect", "definition", "open", "fetch",
  // "write": the stage that failed first or was running when the run was
  // ended; "done" when nothing failed.
  std::string stage = "arguments";
  std::int32_t last_status = 0;
  int exit_status = 0;
  std::int64_t rows_fetched = 0;
  std::int64_t records_written = 0;
  std::int64_t bytes = 0;
  double seconds = 0;
  std::string target;
  std::string mode;  // "replace", "append", or empty before the arguments are read
  // "replaced", "written directly", "appended", "cut back", "untouched";
  // "interrupted" when a signal ended the run while it appended.
  std::string target_outcome = "untouched";
  std::string sqlstate;  // the database's own, where the session gave it
  std::string message;
};

// The outcome as one JSON object on one line, ending with a line feed.
std::string StatusFileText(const RunOutcome& outcome);

// Follows one run through its stages, decides its exit status and writes the
// status file. With a status file, a signal that ends the run (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE, SIGXFSZ) writes it too, telling the stage then running.
class RunReport {
 public:
  explicit RunReport(const RunOptions& options);
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  RunOutcome& outcome() { return outcome_; }

  // The run enters `stage`.
  void Reach(std::string_view stage);

  // `stage` failed; `strict_exit` is its exit status under
  // KELVADOR_EXIT_ON_ERROR (0: the exit status stays). The first failure decides.
  void Fail(std::string_view stage, int strict_exit);

  // Takes the outcome's counts into what a signal would write.
  void Refresh();

  // Ends the report with the run's own `exit_status`: returns the status to
  // exit with (the first failure's strict status where asked for and the run
  // would end with 0) and writes the status file; a status file that cannot be
  // written gives a diagnostic and changes nothing else.
  int Finish(int exit_status);

 private:
  RunOptions options_;
  RunOutcome outcome_;
  std::string failed_stage_;
  int strict_exit_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace kelvador

#endif  // KELVADOR_DRIVER_RUN_REPORT_H_
