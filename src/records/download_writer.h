#ifndef KELVADOR_RECORDS_DOWNLOAD_WRITER_H_
#define KELVADOR_RECORDS_DOWNLOAD_WRITER_H_

#include <string>

#include "kelvador/run_state.h"

namespace kelvador {

// Results of WriteFile besides 0.
inline constexpr int kOutputNotOpened = -1;   // the target or a run file could not be opened
inline constexpr int kOutputNotWritten = -2;  // the target or a run file could not be written

// Writes the run's records in ascending byte order to the target file, replacing
// it (replace flag 1) or appending to it (0), and reports the merge of spilled
// runs to run.progress. Returns 0 when written or when there is nothing to
// write, else kOutputNotOpened or kOutputNotWritten; the target then has its
// old content. Prints nothing: what was printed before must have been flushed.
int WriteFile(RunState& run);

// What writing did to the target, and why it failed, for the run's report.
struct WriteResult {
  const char* target_outcome = "untouched";  // "replaced", "written in place", "written
                                             // directly", "appended", "cut back",
                                             // "partly written" or "untouched"
  std::string why;  // on failure: what could not be done and the system's reason
};

// WriteFile that also tells what became of the target.
int WriteFile(RunState& run, WriteResult* result);

}  // namespace kelvador

#endif  // KELVADOR_RECORDS_DOWNLOAD_WRITER_H_
