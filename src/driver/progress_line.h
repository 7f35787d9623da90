#ifndef KELVADOR_DRIVER_PROGRESS_LINE_H_
#define KELVADOR_DRIVER_PROGRESS_LINE_H_

#include <cstdint>
#include <memory>

#include "kelvador/progress_observer.h"

namespace kelvador {

// A single self-updating line on standard error for long runs. Exists only when
// standard error is a terminal, so batch logs never see it.
// The stages report to it as their ProgressObserver; it redraws at most a few
// times a second.
class ProgressLine : public ProgressObserver {
 public:
  // Returns a progress line when standard error is a terminal, else none.
  static std::unique_ptr<ProgressLine> ForStandardError();
  // Clears the line before the summary is printed; does nothing when nothing
  // is shown, so it may be called more than once.
  virtual void Finish() = 0;
};

// A progress line drawn on `fd` whatever it is; for tests. `check_every` rows
// pass between looks at the clock.
std::unique_ptr<ProgressLine> ProgressLineOn(int fd, std::int32_t check_every);

}  // namespace kelvador

#endif  // KELVADOR_DRIVER_PROGRESS_LINE_H_
