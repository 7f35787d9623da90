#ifndef KELVADOR_PLATFORM_OUTPUT_FILE_H_
#define KELVADOR_PLATFORM_OUTPUT_FILE_H_

#include <cstdint>
#include <string>

namespace kelvador {

// The download file while it is being written, so that a failure never leaves
// a damaged target. Replacing a regular or missing file writes a temporary
// file beside it that is renamed over the target once complete; a target that
// is no regular file (a FIFO, a terminal, /dev/stdout; on Windows a device
// such as NUL or CON) is written directly; appending remembers the old length
// and cuts the file back on failure. On Windows the file is written in text
// mode: every line feed reaches it as carriage return and line feed.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // abandons a file that was opened and not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `target` for replacing (true) or appending (false). Returns 0, or -1
  // when it cannot be opened or its temporary file cannot be created; the
  // target is then unchanged. A read-only existing target cannot be opened.
  // Anything the caller printed to the same terminal or pipe must be flushed
  // before, so that it comes before the records.
  int Open(const std::string& target, bool replace);

  // The descriptor to write the records to, after Open returned 0.
  int fd() const { return fd_; }

  // True when the records go to a new regular file, written from its start.
  bool writes_new_file() const { return mode_ == Mode::kTemporary; }

  // Makes what was written the target's content: for a temporary file flush to
  // disk, keep the old file's permission bits and rename it over the target.
  // Returns 0, or -1 after which the target has its old content or length.
  int Commit();

  // What Commit does to the target ("replaced", "written directly",
  // "appended") and what Abandon leaves of it ("untouched", "written directly"
  // for a target written directly, "cut back", or "appended" where the old
  // length is unknown), for the run's report. Ask before calling either.
  const char* CommitOutcome() const {
    return mode_ == Mode::kTemporary ? "replaced"
           : mode_ == Mode::kDirect  ? "written directly"
           : mode_ == Mode::kAppend  ? "appended"
                                     : "untouched";
  }
  const char* AbandonOutcome() const {
    return mode_ == Mode::kDirect                       ? "written directly"
           : mode_ == Mode::kAppend && old_length_ >= 0 ? "cut back"
           : mode_ == Mode::kAppend                     ? "appended"
                                                        : "untouched";
  }

  // Gives up: removes the temporary file or cuts an appended file back to its
  // old length. Does nothing when nothing is open.
  void Abandon();

 private:
  enum class Mode { kNone, kTemporary, kDirect, kAppend };

  // One version per platform: opens target_ to append (fd_, old_length_) or
  // to replace it, in which case a regular or missing file goes through
  // OpenTemporary. Each returns 0 or -1.
  int OpenToAppend();
  int OpenToReplace();
  // Creates the temporary file beside target_ (fd_, temp_path_, temp_slot_).
  int OpenTemporary();

  // The system's side of Commit and Abandon, one version per platform; each
  // returns 0 or -1. ReplaceTarget moves the complete temporary file over the
  // target so that the change survives a crash.
  static int CloseFile(int fd);
  static int SyncFile(int fd);
  static int ReplaceTarget(const std::string& temp_path, const std::string& target);
  static void RemoveFile(const std::string& path);
  static void CutBack(int fd, std::int64_t length);
  static void CutBack(const std::string& path, std::int64_t length);

  Mode mode_ = Mode::kNone;
  int fd_ = -1;
  std::string target_;            // the file the content is for (a symbolic link resolved)
  std::string temp_path_;         // kTemporary only
  int temp_slot_ = -1;            // its entry in the signal-time removal list
  std::int64_t old_length_ = -1;  // kAppend to a regular file only
};

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_OUTPUT_FILE_H_
