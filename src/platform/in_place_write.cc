#include "platform/in_place_write.h"

#include <cerrno>

#include "platform/paths.h"

namespace kelvador {
namespace {

// Tries a few names: a copy left by a killed run of an earlier process with
// the same id is never overwritten.
constexpr int kSaveAttempts = 100;
// Cut so that the saved copy's name stays within the systems' 255-byte limit.
constexpr std::size_t kSavedBaseBytes = 100;

// Saves the content of `target` in a new file in `folder`: its descriptor and
// *path, or -1 (nothing left behind) where it cannot be made, also for lack of
// space.
int SaveOldContent(const std::string& target, const std::string& folder, std::string* path) {
  const int old_content = OpenToCopyFrom(target);
  if (old_content < 0) return -1;
  std::string folder_part;
  std::string base;
  SplitTargetName(target, &folder_part, &base);
  const std::string stem = JoinPath(folder, base.substr(0, kSavedBaseBytes)) +
                           ".kelvador-saved-" + std::to_string(InPlaceProcessId());
  int saved = -1;
  for (int attempt = 0; attempt < kSaveAttempts && saved < 0; ++attempt) {
    *path = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
    saved = CreateSavedCopy(*path);
    if (saved < 0 && errno != EEXIST) break;
  }
  if (saved >= 0 && CopyWholeContent(old_content, saved) != 0) {
    CloseInPlaceFile(saved);
    RemoveInPlaceFile(*path);
    saved = -1;
  }
  CloseInPlaceFile(old_content);
  if (saved < 0) path->clear();
  return saved;
}

}  // namespace

InPlaceResult WriteInPlace(int target_fd, int staged_fd, const std::string& target,
                           const std::string& save_folder, std::string* saved_path) {
  const int saved = SaveOldContent(target, save_folder, saved_path);
  const bool written = CopyWholeContent(staged_fd, target_fd) == 0;
  const int error = errno;
  InPlaceResult result = InPlaceResult::kWritten;
  if (!written) {
    result = saved >= 0 && CopyWholeContent(saved, target_fd) == 0 ? InPlaceResult::kOldContentBack
                                                                   : InPlaceResult::kDamaged;
  }
  if (saved >= 0) CloseInPlaceFile(saved);
  // The copy goes once it is no longer needed; a damaged file keeps it.
  if (result != InPlaceResult::kDamaged && !saved_path->empty()) {
    RemoveInPlaceFile(*saved_path);
    saved_path->clear();
  }
  errno = error;
  return result;
}

}  // namespace kelvador
