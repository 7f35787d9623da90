#ifndef KELVADOR_RECORDS_DOWNLOAD_WRITER_H_
#define KELVADOR_RECORDS_DOWNLOAD_WRITER_H_

#include <string>

#include "kelvador/run_state.h"

namespace kelvador {

// Writes the run's records in ascending byte order to the target file, replacing
// it (replace flag 1) or appending to it (0). Returns 0 when written or when
// there is nothing to write, -1 when the file cannot be opened or written; the
// message has then been printed.
int WriteFile(RunState& run);

// What writing did to the target, and why it failed, for the run's report.
struct WriteResult {
  const char* target_outcome = "untouched";  // "replaced", "written directly", "appended",
                                             // "cut back" or "untouched"
  std::string why;  // on failure: what could not be done and the system's reason
};

// WriteFile that also tells what became of the target.
int WriteFile(RunState& run, WriteResult* result);

}  // namespace kelvador

#endif  // KELVADOR_RECORDS_DOWNLOAD_WRITER_H_
