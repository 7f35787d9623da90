#ifndef KELVADOR_RECORDS_SORT_RUN_FILES_H_
#define KELVADOR_RECORDS_SORT_RUN_FILES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "records/sort/record_merge.h"

namespace kelvador {

// Results of writing a run file besides 0.
inline constexpr int kRunFileNotCreated = -1;  // no run file could be created
inline constexpr int kRunFileNotWritten = -2;  // a run file could not be written or memory ran out

// Where run files go: a folder, the name they are made under, and a folder
// to use when none can be made in the first (empty: nowhere else).
struct RunFilePlace {
  std::string folder;
  std::string name;
  std::string fallback_folder;
};

// The sorted runs of one record list, each in an unnamed temporary file,
// closed (and so removed) with this object.
class RunFiles {
 public:
  explicit RunFiles(RunFilePlace place) : place_(std::move(place)) {}
  ~RunFiles();
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // Merges `sources` (`records` records of `length` bytes in all) into a new
  // run file through a writer with buffers of `io_buffer_bytes`; past 64 run
  // files the smaller half of them are combined into one. Returns 0,
  // kRunFileNotCreated or kRunFileNotWritten.
  int Write(const std::vector<SortedRecords*>& sources, std::int64_t records, std::size_t length,
            std::size_t io_buffer_bytes);

  std::size_t size() const { return runs_.size(); }
  bool empty() const { return runs_.empty(); }

  // Readers of every run file in order, each reading `length`-byte records
  // with a buffer of about `buffer_bytes`.
  std::vector<std::unique_ptr<FileRecords>> Readers(std::size_t length,
                                                    std::size_t buffer_bytes) const;

 private:
  struct Run {
    int fd = -1;
    std::int64_t count = 0;
  };

  int Create();
  int Merge(const std::vector<SortedRecords*>& sources, std::size_t length,
            std::size_t io_buffer_bytes, int* fd);
  int CombineSmallest(std::size_t length, std::size_t io_buffer_bytes);

  RunFilePlace place_;
  bool looked_for_abandoned_ = false;
  std::vector<Run> runs_;
};

}  // namespace kelvador

#endif  // KELVADOR_RECORDS_SORT_RUN_FILES_H_
