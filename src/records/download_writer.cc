#include "records/download_writer.h"

#include <cerrno>
#include <cstring>

#include "kelvador/progress_observer.h"
#include "platform/output_file.h"
#include "records/buffered_writer.h"
#include "records/record_list.h"

namespace kelvador {
namespace {

constexpr std::size_t kOutputBufferBytes = 1 << 20;

std::string ErrorText(int error_number) {
  return error_number != 0 ? std::strerror(error_number) : "the system gave no reason";
}

// The largest buffer up to kOutputBufferBytes that holds whole records, so
// that no write of an append ends inside a record.
std::size_t WholeRecordsBuffer(std::size_t record_length) {
  if (record_length == 0 || record_length >= kOutputBufferBytes) return record_length;
  return kOutputBufferBytes - kOutputBufferBytes % record_length;
}

}  // namespace

int WriteFile(RunState& run) {
  WriteResult result;
  return WriteFile(run, &result);
}

int WriteFile(RunState& run, WriteResult* outcome) {
  *outcome = WriteResult{};
  RecordList* list = run.record_list.get();
  // Rows were fetched that no list holds: memory ran out before the first
  // record could be stored.
  if (list == nullptr) return run.record_count != 0 ? kOutputNotWritten : 0;
  if (list->count() == 0 && run.record_count == 0) return 0;
  // Sorting the last records and waiting for the background thread come
  // first: a failed run file leaves the target untouched.
  const int finished = list->Finish();
  if (finished == RecordList::kRunFileNotCreated) {
    outcome->why = "cannot create a temporary file for sorting the records";
    return kOutputNotOpened;
  }
  if (finished != 0) {
    outcome->why = "cannot write the temporary files for sorting the records";
    return kOutputNotWritten;
  }

  const std::string& target = run.arguments.target_file_name;
  OutputFile file;
  errno = 0;
  if (file.Open(target, run.arguments.replace_flag == 1) != 0) {
    outcome->why = target.empty() ? "the target file name is empty"
                                  : "cannot open " + target + ": " + ErrorText(errno);
    return kOutputNotOpened;
  }
  const std::size_t buffer_bytes =
      file.writes_new_file() ? kOutputBufferBytes : WholeRecordsBuffer(list->record_length());
  BufferedWriter writer(file.fd(), buffer_bytes, /*in_background=*/true);
  // The file is flushed to disk before it replaces the target anyway, so
  // its pages need not pass through the file cache, and a large file would
  // otherwise take as much fresh memory again as the records themselves.
  if (file.writes_new_file()) writer.BypassFileCache();
  writer.StartWritebackEarly();
  MergeProgress progress;
  if (run.progress != nullptr && list->spilled()) {
    ProgressObserver* observer = run.progress;
    const std::int64_t total = list->count();
    progress = [observer, total](std::int64_t merged) { observer->Merging(merged, total); };
  }
  int result = list->WriteSorted(writer, progress);
  result = writer.Finish(result);
  int error_number = writer.error_number();
  if (result == 0) {
    errno = 0;
    result = file.Commit();
    if (result != 0) error_number = errno;
  }
  if (result != 0) file.Abandon();  // nothing more where the commit gave up itself
  outcome->target_outcome = file.outcome();
  if (result != 0) {
    outcome->why = "cannot write " + target + ": " + ErrorText(error_number);
    if (file.damaged()) {
      outcome->why += file.saved_copy().empty()
                          ? "; it is partly written"
                          : "; it is partly written, its old content is in " + file.saved_copy();
    }
    return kOutputNotWritten;
  }
  return 0;
}

}  // namespace kelvador
