#ifndef KELVADOR_PLATFORM_OUTPUT_FILE_H_
#define KELVADOR_PLATFORM_OUTPUT_FILE_H_

#include <cstdint>
#include <string>

#include "platform/append_journal.h"

namespace kelvador {

// The download file while it is being written, so that a failure never leaves
// a damaged target. Its name is resolved first (platform/target_path.h): a
// name for an inherited descriptor (/dev/stdout, /dev/fd/N) is written
// through that descriptor, and a link or file another user planted in a
// shared sticky folder is refused. Replacing a regular or missing file writes
// a temporary file beside it that is renamed over the target once complete,
// where the rename keeps what the target is (platform/keep_properties.h);
// everywhere else the complete temporary file (beside the target, or in the
// system's temporary folder where the target's folder takes no new file) is
// copied into the target in place (platform/in_place_write.h); a target that
// is no regular file (a FIFO, a terminal; on Windows a device
// such as NUL or CON) is written directly; appending records the old length in
// a journal beside the file (platform/append_journal.h) and cuts the file back
// on failure. A regular target is locked from Open until Commit or Abandon
// (platform/file_lock.h), so runs writing the same file take turns. On Windows
// the file is written in text mode: every line feed reaches it as carriage
// return and line feed.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // abandons a file that was opened and not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `target` for replacing (true) or appending (false), waiting for
  // another run that writes it, and first cuts back an append a dead run left
  // unfinished. Returns 0, or -1 when it cannot be opened or its temporary
  // file cannot be created; the target is then unchanged. A read-only
  // existing target cannot be opened.
  // Anything the caller printed to the same terminal or pipe must be flushed
  // before, so that it comes before the records.
  int Open(const std::string& target, bool replace);

  // The descriptor to write the records to, after Open returned 0.
  int fd() const { return fd_; }

  // True when the records go to a new regular file, written from its start.
  bool writes_new_file() const { return mode_ == Mode::kTemporary || mode_ == Mode::kInPlace; }

  // Makes what was written the target's content: for a temporary file flush to
  // disk and rename it over the target, or copy it into the target in place.
  // Returns 0, or -1 after which the target has its old content or length
  // (unless damaged() says otherwise).
  int Commit();

  // True after a Commit failed while writing the target in place and its old
  // content could not be put back; saved_copy() then names the copy of the old
  // content that was kept, or is empty.
  bool damaged() const { return damaged_; }
  const std::string& saved_copy() const { return saved_copy_; }

  // What the last Commit or Abandon did to the target, for the run's report:
  // "replaced", "written in place", "written directly" or "appended" after a
  // Commit; "untouched", "cut back", "written directly", "appended" (an
  // append whose old length is unknown) or "partly written" (see damaged())
  // after a failed one or Abandon; "untouched" before either.
  const char* outcome() const { return outcome_; }

  // Gives up: removes the temporary file or cuts an appended file back to the
  // length it had when its lock was taken. Does nothing when nothing is open.
  void Abandon();

 private:
  // kTemporary: a temporary file to rename; kInPlace: a temporary file to copy
  // into the target.
  enum class Mode { kNone, kTemporary, kInPlace, kDirect, kAppend };

  // Opens target_ to append under its lock, with the journal begun (fd_,
  // old_length_, journal_). Returns 0 or -1.
  int OpenToAppend();
  // One version per platform: opens target_ to replace it, in which case a
  // regular or missing file goes through LockTarget and OpenTemporary.
  // Returns 0 or -1.
  int OpenToReplace();
  // Opens and locks target_ itself, creating it empty when it is missing
  // (lock_fd_, created_target_), and cuts back what a dead run's append left.
  // Returns 0, or -1 after abandoning.
  int LockTarget();
  // Creates the temporary file beside target_, or in the system's temporary
  // folder where target_'s folder takes none (fd_, temp_path_, temp_slot_,
  // save_folder_), and chooses between renaming it and copying it in place
  // (mode_). Returns 0, or -1 after abandoning.
  int OpenTemporary();
  // Copies the complete temporary file into the locked target; 0 or -1 with
  // damaged_ and saved_copy_ set.
  int WriteTargetInPlace();
  // Ends a commit in place whose copy gave `result`: abandons what is left
  // (the temporary file, the lock) and returns `result`, errno kept.
  int EndInPlace(int result);
  // What Abandon leaves of the target in the present mode.
  const char* AbandonOutcome() const {
    return mode_ == Mode::kDirect                       ? "written directly"
           : mode_ == Mode::kAppend && old_length_ >= 0 ? "cut back"
           : mode_ == Mode::kAppend                     ? "appended"
                                                        : "untouched";
  }

  // The system's side of Commit and Abandon, one version per platform; each
  // returns 0 or -1. ReplaceTarget moves the complete temporary file over the
  // target so that the change survives a crash; where the system refuses to
  // move over the open target, it lets the lock `*lock_fd` go first (setting
  // it to -1). KeepLock returns a second descriptor that holds the lock of
  // `fd` once `fd` is closed, or -1 where the system has none.
  static int CloseFile(int fd);
  static int KeepLock(int fd);
  static int ReplaceTarget(const std::string& temp_path, const std::string& target, int* lock_fd);
  static void RemoveFile(const std::string& path);
  static void CutBack(const std::string& path, std::int64_t length);

  Mode mode_ = Mode::kNone;
  int fd_ = -1;
  std::string target_;            // the file the content is for (a symbolic link resolved)
  std::string temp_path_;         // kTemporary and kInPlace only
  std::string save_folder_;       // kInPlace: where the old content is saved
  int temp_slot_ = -1;            // its entry in the signal-time removal list
  int temp_keeper_ = -1;          // a second descriptor holding its lock, or -1
  std::int64_t old_length_ = -1;  // kAppend to a regular file only
  AppendJournal journal_;         // kAppend to a regular file only
  int lock_fd_ = -1;              // kTemporary: the locked target
  bool created_target_ = false;   // kTemporary: the lock was taken on a new empty target
  bool told_waiting_ = false;     // the wait for another run was told
  bool damaged_ = false;          // see damaged()
  const char* outcome_ = "untouched";  // see outcome()
  std::string saved_copy_;        // see saved_copy()
};

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_OUTPUT_FILE_H_
