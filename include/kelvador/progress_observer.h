#ifndef KELVADOR_PROGRESS_OBSERVER_H_
#define KELVADOR_PROGRESS_OBSERVER_H_

#include <cstdint>

namespace kelvador {

// What the stages report while a run goes on. The driver decides whether and
// how it is shown; a stage handed none reports nothing.
class ProgressObserver {
 public:
  virtual ~ProgressObserver() = default;
  // Called once per fetched row with the rows fetched so far; must be cheap.
  virtual void RowFetched(std::int32_t rows) = 0;
  // Called while spilled runs are merged into the download file, with the
  // records written so far and in all.
  virtual void Merging(std::int64_t merged, std::int64_t total) = 0;
};

}  // namespace kelvador

#endif  // KELVADOR_PROGRESS_OBSERVER_H_
