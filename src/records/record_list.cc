/*
 * Puts a run's records behind a list that forwards to an external sort, and creates that list on
 * the run's first record from its memory budget, target name and temporary folder.
 */
#include "records/record_list.h"

#include <new>
#include <utility>

#include "platform/paths.h"

namespace kelvador {

// With nothrow new, a failed allocation leaves sort_ null; each member then answers as an empty
// list instead of throwing.
RecordList::RecordList(RecordListOptions options)
    : sort_(new (std::nothrow) ExternalSort(std::move(options))) {}

RecordList::~RecordList() = default;

int RecordList::Add(std::string_view record) { return sort_ ? sort_->Add(record) : 0; }

std::int64_t RecordList::count() const { return sort_ ? sort_->count() : 0; }

std::size_t RecordList::record_length() const { return sort_ ? sort_->record_length() : 0; }

bool RecordList::spilled() const { return sort_ && sort_->spilled(); }

int RecordList::Finish() { return sort_ ? sort_->Finish() : kRunFileNotWritten; }

int RecordList::WriteSorted(BufferedWriter& out, const MergeProgress& progress) {
  return sort_ ? sort_->WriteSorted(out, progress) : -1;
}

int AddRecord(RunState& run, std::string_view record) {
  if (!run.record_list) {
    RecordListOptions options;
    options.memory_budget = run.options.memory_budget;
    // Run files are placed beside the target file, with the system temporary folder as fallback.
    SplitTargetName(run.arguments.target_file_name, &options.spill_folder, &options.spill_name);
    options.fallback_spill_folder = run.options.system_temp_folder;
    run.record_list = RecordListPtr(new (std::nothrow) RecordList(std::move(options)),
                                    [](RecordList* list) { delete list; });
    if (!run.record_list) return 0;
  }
  return run.record_list->Add(record);
}

void FreeRecords(RunState& run) { run.record_list.reset(); }

}  // namespace kelvador
