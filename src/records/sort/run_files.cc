#include "records/sort/run_files.h"

#include <algorithm>

#include "platform/temp_files.h"
#include "records/buffered_writer.h"

namespace kelvador {
namespace {

constexpr std::size_t kMaxRunFiles = 64;  // open run files before the smallest are combined

}  // namespace

RunFiles::~RunFiles() {
  for (const Run& run : runs_) CloseTempFile(run.fd);
}

int RunFiles::Create() {
  if (!looked_for_abandoned_) {
    looked_for_abandoned_ = true;
    RemoveAbandonedTempFiles(place_.folder);
  }
  int fd = CreateAnonymousTempFile(place_.folder, place_.name);
  if (fd < 0 && !place_.fallback_folder.empty()) {
    // A target that is a device or a FIFO, or a file appended to in a folder
    // this user cannot write, still gets its records.
    fd = CreateAnonymousTempFile(place_.fallback_folder, place_.name);
  }
  return fd;
}

// Merges `sources` into a new run file, *fd on success. Returns 0,
// kRunFileNotCreated or kRunFileNotWritten.
int RunFiles::Merge(const std::vector<SortedRecords*>& sources, std::size_t length,
                    std::size_t io_buffer_bytes, int* fd) {
  *fd = Create();
  if (*fd < 0) return kRunFileNotCreated;
  BufferedWriter writer(*fd, io_buffer_bytes, /*in_background=*/true);
  int result = MergeRecords(sources, length, writer, nullptr);
  result = writer.Finish(result);
  if (result != 0) {
    CloseTempFile(*fd);
    return kRunFileNotWritten;
  }
  return 0;
}

int RunFiles::Write(const std::vector<SortedRecords*>& sources, std::int64_t records,
                    std::size_t length, std::size_t io_buffer_bytes) {
  int fd = -1;
  const int result = Merge(sources, length, io_buffer_bytes, &fd);
  if (result != 0) return result;
  runs_.push_back(Run{fd, records});
  if (runs_.size() >= kMaxRunFiles) return CombineSmallest(length, io_buffer_bytes);
  return 0;
}

// Keeps the number of open run files bounded: the smaller half of them are
// merged into one, so every record is rewritten only a few times.
int RunFiles::CombineSmallest(std::size_t length, std::size_t io_buffer_bytes) {
  std::sort(runs_.begin(), runs_.end(),
            [](const Run& a, const Run& b) { return a.count < b.count; });
  const std::size_t combined = runs_.size() / 2;
  const std::size_t read_buffer = std::max(length, io_buffer_bytes / combined);
  std::vector<std::unique_ptr<FileRecords>> files;
  std::vector<SortedRecords*> sources;
  std::int64_t records = 0;
  for (std::size_t i = 0; i < combined; ++i) {
    files.push_back(
        std::make_unique<FileRecords>(runs_[i].fd, runs_[i].count, length, read_buffer));
    sources.push_back(files.back().get());
    records += runs_[i].count;
  }
  int fd = -1;
  const int result = Merge(sources, length, io_buffer_bytes, &fd);
  if (result != 0) return result;
  for (std::size_t i = 0; i < combined; ++i) CloseTempFile(runs_[i].fd);
  runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(combined));
  runs_.push_back(Run{fd, records});
  return 0;
}

std::vector<std::unique_ptr<FileRecords>> RunFiles::Readers(std::size_t length,
                                                            std::size_t buffer_bytes) const {
  std::vector<std::unique_ptr<FileRecords>> readers;
  for (const Run& run : runs_) {
    readers.push_back(std::make_unique<FileRecords>(run.fd, run.count, length, buffer_bytes));
  }
  return readers;
}

}  // namespace kelvador
