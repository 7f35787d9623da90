#ifndef KELVADOR_RECORDS_RECORD_LIST_H_
#define KELVADOR_RECORDS_RECORD_LIST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "kelvador/run_state.h"
#include "records/buffered_writer.h"
#include "records/sort/external_sort.h"
#include "records/sort/record_merge.h"

namespace kelvador {

// How a record list is sized and where it spills (records/sort/external_sort.h).
using RecordListOptions = SortOptions;

// The records of one run. All records of a run have the first record's
// length, so they are stored flat in large chunks without an allocation per
// record. A filled chunk is sorted by a background thread while rows are
// still being fetched; past the memory budget the sorted chunks are merged
// into a temporary run file beside the target. The order is only produced
// when the records are written: merging every chunk and run file.
class RecordList {
 public:
  // Results of Finish besides 0.
  static constexpr int kRunFileNotCreated = kelvador::kRunFileNotCreated;
  static constexpr int kRunFileNotWritten = kelvador::kRunFileNotWritten;

  explicit RecordList(RecordListOptions options);
  // Stops the background thread; releases the records and the run files.
  ~RecordList();
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;

  // Stores a copy of `record`. Returns 1, or 0 when it is not stored: memory
  // ran out, its length differs from the first record's, or an earlier run file
  // failed (Finish then says which).
  int Add(std::string_view record);

  std::int64_t count() const;         // records stored
  std::size_t record_length() const;  // the first record's length, 0 before it
  bool spilled() const;               // true once records went to a run file (after Finish)

  // Sorts what is left and waits for the background thread; afterwards Add
  // must not be called. Returns 0, kRunFileNotCreated or kRunFileNotWritten.
  int Finish();

  // After Finish returned 0: writes every record in ascending unsigned byte
  // order, identical ones all kept, to `out`. Returns 0, or -1 when a run file
  // cannot be read or `out` failed. `progress` may be empty. The records'
  // memory is given back as they are written: call it once.
  int WriteSorted(BufferedWriter& out, const MergeProgress& progress);

 private:
  std::unique_ptr<ExternalSort> sort_;  // null when it could not be allocated
};

// Stores a copy of `record` in the run's record list, creating the list on
// first use (spilling beside the target file, within the run's memory budget).
// Returns 1 when stored, 0 when not.
int AddRecord(RunState& run, std::string_view record);

// Releases the run's records and the list; a run without a list is left alone.
void FreeRecords(RunState& run);

}  // namespace kelvador

#endif  // KELVADOR_RECORDS_RECORD_LIST_H_
