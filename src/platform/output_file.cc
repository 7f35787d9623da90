#include "platform/output_file.h"

#include "platform/paths.h"
#include "platform/signals.h"
#include "platform/temp_files.h"

namespace kelvador {

OutputFile::~OutputFile() { Abandon(); }

int OutputFile::Open(const std::string& target, bool replace) {
  Abandon();
  target_ = target;
  return replace ? OpenToReplace() : OpenToAppend();
}

int OutputFile::OpenTemporary() {
  std::string folder;
  std::string base;
  SplitTargetName(target_, &folder, &base);
  RemoveAbandonedTempFiles(folder);
  fd_ = CreateTempFile(folder, base, "", &temp_path_);
  if (fd_ < 0) return -1;
  temp_slot_ = RemoveOnSignal(temp_path_);
  mode_ = Mode::kTemporary;
  return 0;
}

int OutputFile::Commit() {
  switch (mode_) {
    case Mode::kNone:
      return -1;
    case Mode::kDirect: {
      const int result = CloseFile(fd_);
      fd_ = -1;
      mode_ = Mode::kNone;
      return result;
    }
    case Mode::kAppend: {
      const int closed = CloseFile(fd_);
      fd_ = -1;
      mode_ = Mode::kNone;
      if (closed != 0) {
        if (old_length_ >= 0) CutBack(target_, old_length_);
        return -1;
      }
      return 0;
    }
    case Mode::kTemporary: {
      if (SyncFile(fd_) != 0) {
        Abandon();
        return -1;
      }
      const int closed = CloseFile(fd_);
      fd_ = -1;
      if (closed != 0 || ReplaceTarget(temp_path_, target_) != 0) {
        Abandon();
        return -1;
      }
      ForgetOnSignal(temp_slot_);
      temp_slot_ = -1;
      mode_ = Mode::kNone;
      return 0;
    }
  }
  return -1;
}

void OutputFile::Abandon() {
  switch (mode_) {
    case Mode::kNone:
      return;
    case Mode::kDirect:
      break;
    case Mode::kAppend:
      if (old_length_ >= 0 && fd_ >= 0) CutBack(fd_, old_length_);
      break;
    case Mode::kTemporary:
      // Closed first: Windows removes no file that is still open.
      if (fd_ >= 0) CloseFile(fd_);
      fd_ = -1;
      RemoveFile(temp_path_);
      ForgetOnSignal(temp_slot_);
      temp_slot_ = -1;
      break;
  }
  if (fd_ >= 0) CloseFile(fd_);
  fd_ = -1;
  mode_ = Mode::kNone;
}

}  // namespace kelvador
