#ifndef KELVADOR_PLATFORM_APPEND_JOURNAL_H_
#define KELVADOR_PLATFORM_APPEND_JOURNAL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvador {

// Makes an append all or nothing, also across a killed run. Before the first
// byte is appended, the file's length is recorded in a small journal file
// beside it (".<name>.kelvador-journal"), synced to disk with its folder; it
// is removed once the appended bytes are on disk. A journal that is still
// there when the next run holds the file's lock was left by a run that died:
// that run cuts the file back to the recorded length first. Every call is
// made while the caller holds the file's lock (platform/file_lock.h).
class AppendJournal {
 public:
  AppendJournal() = default;
  ~AppendJournal();  // disarms the signal-time cut-back; leaves the journal file
  AppendJournal(const AppendJournal&) = delete;
  AppendJournal& operator=(const AppendJournal&) = delete;

  // Cuts the file open as `fd` (named `path`) back to the length a journal
  // left by a dead run recorded, and removes that journal. Returns 0 (also
  // when there was none, or it belonged to another file or was never
  // completed), or -1 when it could not be applied or removed.
  static int Recover(int fd, const std::string& path);

  // Whether a journal beside `path` exists.
  static bool ExistsFor(const std::string& path);

  // Records `length` as the old length of the file open as `fd` (named
  // `path`) and arms the cut-back for the signals that end the process
  // (SIGINT, SIGTERM, SIGHUP and the like). Returns 0, or 1 when the folder
  // cannot take a journal: the append then goes ahead without one and is
  // cut back only while the process lives.
  int Begin(int fd, const std::string& path, std::int64_t length);

  // After the appended bytes were written: syncs them to disk, then removes
  // the journal. Returns 0, or -1 when they could not be synced (the file is
  // then still to be cut back with CutBack).
  int Finish();

  // Cuts the file back to the length given to Begin and removes the journal.
  // Returns 0, or -1 when the file could not be cut back (the journal then
  // stays for the next run).
  int CutBack();

  bool active() const { return fd_ >= 0; }

  // The journal's name for `path`, and its text; exposed for tests.
  static std::string PathFor(const std::string& path);
  struct Entry {
    std::int64_t length = 0;
    std::uint64_t device = 0;  // which file the length belongs to
    std::uint64_t file = 0;
  };
  static std::string Format(const Entry& entry);
  static std::optional<Entry> Parse(std::string_view text);

 private:
  int fd_ = -1;
  bool journaled_ = false;  // a journal file was written
  std::string journal_path_;
  std::int64_t length_ = 0;
};

// Opens `target` for appending under its lock (OpenLockedTarget, telling a
// wait as it does), cuts back what a dead run left unfinished and begins
// `journal` with the length found then. Returns the descriptor with
// *old_length the length to cut back to on failure (-1 for a file that is not
// regular), or -1 when it cannot be opened or what a dead run left cannot be
// cut back.
int OpenForAppend(const std::string& target, AppendJournal* journal, std::int64_t* old_length,
                  bool* told_waiting);

// For a run with nothing to write: where a dead run left an unfinished append
// to `target`, waits for the target's lock (telling so as OpenLockedTarget
// does) and cuts the file back. Creates nothing.
void RecoverUnfinishedAppend(const std::string& target);

// The pieces each platform supplies, for the file open as `fd`.
namespace journal_platform {
// The name the journal of `path` is kept beside: the file a symbolic link
// points to, so that every name of the file finds the same journal.
std::string ResolvedPath(const std::string& path);
// Puts the entries of `folder` on disk, so that a new, renamed or removed
// name survives a crash; a folder that cannot be opened is left alone.
void SyncFolder(const std::string& folder);
// Which file `fd` is: device and file number. False when the system does not tell.
bool Identify(int fd, std::uint64_t* device, std::uint64_t* file);
// Writes `text` as the new file `path` and puts it and its folder on disk.
// Returns 0, or -1 (nothing left behind).
int WriteDurably(const std::string& path, const std::string& text);
// Reads up to `limit` bytes of `path`: 0, 1 when it does not exist, -1.
int ReadSmall(const std::string& path, std::size_t limit, std::string* text);
// Removes `path` (0 also when it is gone already) and puts its folder on
// disk: 0, or -1 when it cannot be removed.
int RemoveDurably(const std::string& path);
// The file's length, or -1.
std::int64_t Length(int fd);
// Cuts the file to `length` bytes and puts it on disk: 0 or -1.
int CutDurably(int fd, std::int64_t length);
// Puts the file's data on disk: 0 or -1.
int SyncData(int fd);
// Arms (or, with fd -1, disarms) the cut-back that signals ending the
// process perform: further writes of `fd` are dropped, the file is cut to
// `length` and the journal `path` removed.
void ArmSignalCutBack(int fd, std::int64_t length, const std::string& journal_path);
}  // namespace journal_platform

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_APPEND_JOURNAL_H_
