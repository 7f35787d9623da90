#include "records/download_writer.h"

#include "kelvador/progress_observer.h"
#include "platform/output_file.h"
#include "records/buffered_writer.h"
#include "records/record_list.h"

namespace kelvador {
namespace {

constexpr std::size_t kOutputBufferBytes = 1 << 20;

}  // namespace

int WriteFile(RunState& run) {
  RecordList* list = run.record_list.get();
  if (list == nullptr || list->count() == 0) return 0;
  // Sorting the last records and waiting for the background thread come
  // first: a failed run file leaves the target untouched.
  const int finished = list->Finish();
  if (finished == RecordList::kRunFileNotCreated) return kOutputNotOpened;
  if (finished != 0) return kOutputNotWritten;

  OutputFile file;
  if (file.Open(run.arguments.target_file_name, run.arguments.replace_flag == 1) != 0) {
    return kOutputNotOpened;
  }
  BufferedWriter writer(file.fd(), kOutputBufferBytes, /*in_background=*/true);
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
  if (result == 0) result = file.Commit();
  if (result != 0) {
    file.Abandon();
    return kOutputNotWritten;
  }
  return 0;
}

}  // namespace kelvador
