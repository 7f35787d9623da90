#include "platform/file_replace.h"

#include <cerrno>
#include <cstring>

#include "platform/file_lock.h"
#include "platform/file_writer.h"
#include "platform/in_place_write.h"
#include "platform/keep_properties.h"
#include "platform/paths.h"
#include "platform/target_path.h"
#include "platform/temp_files.h"

namespace kelvador {
namespace {

std::string Describe(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// Writes all of `content` to `fd` and flushes it to disk; false with errno set.
bool WriteAll(int fd, std::string_view content) {
  for (std::size_t done = 0; done < content.size();) {
    const std::int64_t put = WriteToFile(fd, content.data() + done, content.size() - done);
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return SyncToDisk(fd) == 0;
}

}  // namespace

int ReplaceFileAtomically(const std::string& path, std::string_view content, std::string* error) {
  // Links are followed as for a download file: one another user planted in a
  // shared sticky folder is refused, and a followed link stays a link.
  const TargetPath resolved = ResolveTarget(path);
  if (resolved.kind == TargetPath::Kind::kRefused) {
    *error = Describe("cannot write", path, errno);
    return -1;
  }
  if (resolved.kind != TargetPath::Kind::kFile) {
    *error = "cannot write " + path + ": not a regular file";
    return -1;
  }
  const std::string& target = resolved.path;
  std::string folder;
  std::string base;
  SplitTargetName(target, &folder, &base);
  int target_fd = OpenToWriteInPlace(target);
  // A file this user may not write can still be renamed over where that keeps
  // all it is; it is opened to read what it is.
  const bool writable = target_fd >= 0;
  if (!writable && errno == EACCES) target_fd = OpenToCopyFrom(target);
  if (target_fd < 0 && errno != ENOENT) {
    *error = Describe("cannot write", target, errno);
    return -1;
  }
  if (target_fd >= 0 && !IsRegularFile(target_fd)) {
    CloseInPlaceFile(target_fd);
    *error = "cannot write " + target + ": not a regular file";
    return -1;
  }
  // The new content waits beside the file, or in the system's temporary
  // folder where the file's own folder takes no new file.
  std::string save_folder = folder;
  std::string temporary;
  int fd = CreateTempFile(folder, base, kNewContentKind, &temporary);
  if (fd < 0 && target_fd >= 0 && (errno == EACCES || errno == EPERM)) {
    save_folder = SystemTempFolder();
    fd = CreateTempFile(save_folder, base, kNewContentKind, &temporary);
  }
  if (fd < 0) {
    *error = Describe("cannot create a temporary file for", target, errno);
    CloseInPlaceFile(target_fd);
    return -1;
  }
  const bool rename =
      target_fd < 0 || (save_folder == folder && TakeOverProperties(target_fd, folder, fd));
  bool ok = rename || writable;
  int failure = EACCES;
  if (ok) {
    ok = WriteAll(fd, content);
    failure = errno;
  }
  if (ok && rename) {
    // Closed first: Windows moves no file over one that is open.
    CloseTempFile(fd);
    fd = -1;
    CloseInPlaceFile(target_fd);
    target_fd = -1;
    if (RenameOver(temporary, target) == 0) return 0;
    failure = errno;
    // A file mounted on its own takes no rename: it is written in place.
    ok = failure == EBUSY;
    if (ok) {
      target_fd = OpenToWriteInPlace(target);
      fd = OpenToCopyFrom(temporary);
      ok = target_fd >= 0 && fd >= 0;
    }
  }
  std::string saved;
  InPlaceResult written = InPlaceResult::kOldContentBack;
  if (ok) {
    written = WriteInPlace(target_fd, fd, target, save_folder, &saved);
    failure = errno;
  }
  CloseTempFile(fd);
  CloseInPlaceFile(target_fd);
  RemoveInPlaceFile(temporary);
  if (written == InPlaceResult::kWritten) return 0;
  *error = Describe("cannot write", target, failure);
  if (written == InPlaceResult::kDamaged) {
    *error += saved.empty() ? "; the file is partly written"
                            : "; the file is partly written, its old content is in " + saved;
  }
  return -1;
}

}  // namespace kelvador
