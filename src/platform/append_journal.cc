#include "platform/append_journal.h"

#include <charconv>

#include "platform/file_lock.h"
#include "platform/paths.h"

namespace kelvador {
namespace {

using namespace journal_platform;

constexpr std::string_view kSuffix = ".kelvador-journal";
constexpr std::string_view kTag = "kelvador append journal";
constexpr std::size_t kLongestText = 256;
// Long names are shortened and told apart by a hash, so that the journal's
// name stays under the usual 255-byte limit.
constexpr std::size_t kMaxBaseInName = 200;
constexpr std::size_t kKeptOfLongBase = 100;

std::string ShortenedBase(const std::string& base) {
  if (base.size() <= kMaxBaseInName) return base;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: the same in every build
  for (unsigned char c : base) hash = (hash ^ c) * 1099511628211ull;
  char digits[17];
  const auto end = std::to_chars(digits, digits + sizeof digits, hash, 16).ptr;
  return base.substr(0, kKeptOfLongBase) + "-" + std::string(digits, end);
}

// Reads one unsigned number and the blank or line end after it.
bool ReadNumber(std::string_view* text, std::uint64_t* value, char end) {
  const char* first = text->data();
  const char* last = first + text->size();
  const auto [ptr, error] = std::from_chars(first, last, *value);
  if (error != std::errc() || ptr == first || ptr == last || *ptr != end) return false;
  text->remove_prefix(static_cast<std::size_t>(ptr - first) + 1);
  return true;
}

}  // namespace

AppendJournal::~AppendJournal() {
  if (fd_ >= 0) ArmSignalCutBack(-1, 0, {});
}

std::string AppendJournal::PathFor(const std::string& path) {
  std::string folder;
  std::string base;
  SplitTargetName(path, &folder, &base);
  std::string name(1, '.');
  name += ShortenedBase(base);
  name += kSuffix;
  return JoinPath(folder, name);
}

std::string AppendJournal::Format(const Entry& entry) {
  return std::string(kTag) + "\n" + std::to_string(entry.length) + " " +
         std::to_string(entry.device) + " " + std::to_string(entry.file) + "\n";
}

std::optional<AppendJournal::Entry> AppendJournal::Parse(std::string_view text) {
  if (text.substr(0, kTag.size()) != kTag || text.substr(kTag.size(), 1) != "\n") return {};
  text.remove_prefix(kTag.size() + 1);
  std::uint64_t length = 0;
  Entry entry;
  if (!ReadNumber(&text, &length, ' ') || !ReadNumber(&text, &entry.device, ' ') ||
      !ReadNumber(&text, &entry.file, '\n') || !text.empty() ||
      length > static_cast<std::uint64_t>(INT64_MAX)) {
    return {};
  }
  entry.length = static_cast<std::int64_t>(length);
  return entry;
}

bool AppendJournal::ExistsFor(const std::string& path) {
  std::string ignored;
  return ReadSmall(PathFor(path), 1, &ignored) != 1;
}

int AppendJournal::Recover(int fd, const std::string& path) {
  const std::string journal = PathFor(path);
  std::string text;
  const int read = ReadSmall(journal, kLongestText, &text);
  if (read == 1) return 0;
  if (read != 0) return -1;
  // A journal that was never completed was written before any byte was
  // appended; one for another file (the name was replaced meanwhile) tells
  // nothing about this one. Both are only removed.
  if (const std::optional<Entry> entry = Parse(text)) {
    Entry open_file;
    Identify(fd, &open_file.device, &open_file.file);
    if (open_file.device == entry->device && open_file.file == entry->file) {
      const std::int64_t length = Length(fd);
      if (length < 0) return -1;
      // Never lengthened: a file someone cut shorter is left as it is.
      if (length > entry->length && CutDurably(fd, entry->length) != 0) return -1;
    }
  }
  return RemoveDurably(journal);
}

int AppendJournal::Begin(int fd, const std::string& path, std::int64_t length) {
  fd_ = fd;
  length_ = length;
  journal_path_ = PathFor(path);
  Entry entry;
  entry.length = length;
  Identify(fd, &entry.device, &entry.file);
  journaled_ = WriteDurably(journal_path_, Format(entry)) == 0;
  ArmSignalCutBack(fd, length, journaled_ ? journal_path_ : std::string());
  return journaled_ ? 0 : 1;
}

int AppendJournal::Finish() {
  if (fd_ < 0) return 0;
  // Once the journal is gone, nothing cuts the bytes back: they must be on
  // disk first.
  if (journaled_ && SyncData(fd_) != 0) return -1;
  ArmSignalCutBack(-1, 0, {});
  if (journaled_ && RemoveDurably(journal_path_) != 0) {
    ArmSignalCutBack(fd_, length_, journal_path_);
    return -1;
  }
  fd_ = -1;
  return 0;
}

int AppendJournal::CutBack() {
  if (fd_ < 0) return 0;
  const int result = CutDurably(fd_, length_);
  ArmSignalCutBack(-1, 0, {});
  if (result == 0 && journaled_) RemoveDurably(journal_path_);
  fd_ = -1;
  return result;
}

int OpenForAppend(const std::string& target, AppendJournal* journal, std::int64_t* old_length,
                  bool* told_waiting) {
  *old_length = -1;
  const LockedTarget opened = OpenLockedTarget(target, LockOpen::kAppend, target, told_waiting);
  if (opened.fd < 0 || !IsRegularFile(opened.fd)) return opened.fd;
  if (!opened.locked) {  // no locks on this file system: cut back only while this run lives
    *old_length = Length(opened.fd);
    return opened.fd;
  }
  const std::string resolved = ResolvedPath(target);
  if (AppendJournal::Recover(opened.fd, resolved) != 0) {
    CloseLockedTarget(opened.fd);
    return -1;
  }
  *old_length = Length(opened.fd);
  if (*old_length >= 0) journal->Begin(opened.fd, resolved, *old_length);
  return opened.fd;
}

void RecoverUnfinishedAppend(const std::string& target) {
  if (target.empty()) return;
  const std::string resolved = ResolvedPath(target);
  if (!AppendJournal::ExistsFor(resolved)) return;
  bool told_waiting = false;
  const LockedTarget file = OpenLockedTarget(target, LockOpen::kExisting, target, &told_waiting);
  if (file.locked) AppendJournal::Recover(file.fd, resolved);
  CloseLockedTarget(file.fd);
}

}  // namespace kelvador
