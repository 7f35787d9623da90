#include "platform/output_file.h"

#include <cerrno>

#include "platform/file_lock.h"
#include "platform/in_place_write.h"
#include "platform/keep_properties.h"
#include "platform/paths.h"
#include "platform/signals.h"
#include "platform/target_path.h"
#include "platform/temp_files.h"

namespace kelvador {

OutputFile::~OutputFile() { Abandon(); }

int OutputFile::Open(const std::string& target, bool replace) {
  Abandon();
  damaged_ = false;
  saved_copy_.clear();
  outcome_ = "untouched";
  // A link another user planted is refused here, and a name for a descriptor
  // this process inherited (`... /dev/stdout 1 >> log`) is written through
  // it, for replacing as for appending: never reopened, cut or renamed over.
  const TargetPath resolved = ResolveTarget(target);
  if (resolved.kind == TargetPath::Kind::kRefused) return -1;
  if (resolved.kind == TargetPath::Kind::kDescriptor) {
    fd_ = DuplicateInherited(resolved.descriptor);
    if (fd_ < 0) return -1;
    mode_ = Mode::kDirect;
    return 0;
  }
  RemoveAbandonedTempFilesBeside(resolved);
  target_ = resolved.path;
  if ((replace ? OpenToReplace() : OpenToAppend()) != 0) return -1;
  // Another user may have put a file in the target's place meanwhile.
  const int opened = mode_ == Mode::kTemporary ? lock_fd_ : fd_;
  if (resolved.kind == TargetPath::Kind::kFile && opened >= 0 && !MayStillWrite(target_, opened)) {
    Abandon();
    errno = EACCES;
    return -1;
  }
  return 0;
}

int OutputFile::OpenToAppend() {
  fd_ = OpenForAppend(target_, &journal_, &old_length_, &told_waiting_);
  if (fd_ < 0) return -1;
  mode_ = Mode::kAppend;
  return 0;
}

int OutputFile::LockTarget() {
  // The lock is held on the target itself, which a missing target is created
  // (empty) for; it is let go once the new file has taken its place.
  const LockedTarget locked = OpenLockedTarget(target_, LockOpen::kReplace, target_, &told_waiting_);
  if (locked.fd < 0) return -1;
  lock_fd_ = locked.fd;
  created_target_ = locked.created;
  mode_ = Mode::kTemporary;
  if (!IsRegularFile(lock_fd_) || (locked.locked && AppendJournal::Recover(lock_fd_, target_) != 0)) {
    Abandon();
    return -1;
  }
  return 0;
}

int OutputFile::OpenTemporary() {
  std::string folder;
  std::string base;
  SplitTargetName(target_, &folder, &base);
  save_folder_ = folder;
  fd_ = CreateTempFile(folder, base, kNewContentKind, &temp_path_);
  // A file this run may write in a folder it may not: the records wait in
  // the system's temporary folder and are then copied in.
  if (fd_ < 0 && !created_target_ && (errno == EACCES || errno == EPERM)) {
    save_folder_ = SystemTempFolder();
    RemoveAbandonedTempFiles(save_folder_);
    fd_ = CreateTempFile(save_folder_, base, kNewContentKind, &temp_path_);
    mode_ = Mode::kInPlace;
  }
  if (fd_ < 0) {
    Abandon();
    return -1;
  }
  // The file's lock, which tells other runs that it is alive, is kept by a
  // second descriptor from the close before the rename until after it.
  temp_keeper_ = KeepLock(fd_);
  temp_slot_ = RemoveOnSignal(temp_path_);
  // A target created only for its lock was missing: the new file takes its
  // place by a rename.
  if (mode_ == Mode::kTemporary && !created_target_ && !TakeOverProperties(lock_fd_, folder, fd_)) {
    mode_ = Mode::kInPlace;
  }
  return 0;
}

int OutputFile::WriteTargetInPlace() {
  const InPlaceResult written = WriteInPlace(lock_fd_, fd_, target_, save_folder_, &saved_copy_);
  if (written == InPlaceResult::kWritten) return 0;
  damaged_ = written == InPlaceResult::kDamaged;
  return -1;
}

int OutputFile::EndInPlace(int result) {
  // The temporary file's work is done either way: Abandon removes it and
  // lets the lock go.
  const int error = errno;
  Abandon();
  errno = error;
  if (result == 0) outcome_ = "written in place";
  return result;
}

int OutputFile::Commit() {
  switch (mode_) {
    case Mode::kNone:
      return -1;
    case Mode::kDirect: {
      const int result = CloseFile(fd_);
      fd_ = -1;
      mode_ = Mode::kNone;
      outcome_ = "written directly";  // also when the close failed
      return result;
    }
    case Mode::kAppend: {
      if (journal_.Finish() != 0) {
        Abandon();
        return -1;
      }
      // A second descriptor keeps the lock while the first is closed, so that
      // a late write error is still cut back before another run appends.
      const int keeper = KeepLock(fd_);
      const int closed = CloseFile(fd_);
      fd_ = keeper;
      if (closed != 0) {
        if (fd_ < 0 && old_length_ >= 0) CutBack(target_, old_length_);
        Abandon();
        return -1;
      }
      if (fd_ >= 0) CloseFile(fd_);
      fd_ = -1;
      old_length_ = -1;
      mode_ = Mode::kNone;
      outcome_ = "appended";
      return 0;
    }
    case Mode::kTemporary: {
      if (SyncToDisk(fd_) != 0) {
        Abandon();
        return -1;
      }
      const int closed = CloseFile(fd_);
      fd_ = -1;
      if (closed != 0) {
        Abandon();
        return -1;
      }
      if (ReplaceTarget(temp_path_, target_, &lock_fd_) != 0) {
        // A file mounted on its own cannot be renamed over: it is written in
        // place, as any other target the rename would change.
        const bool busy = errno == EBUSY && lock_fd_ >= 0 && !created_target_;
        if (busy) fd_ = OpenToCopyFrom(temp_path_);
        const int result = busy && fd_ >= 0 ? WriteTargetInPlace() : -1;
        return EndInPlace(result);
      }
      ForgetOnSignal(temp_slot_);
      temp_slot_ = -1;
      temp_path_.clear();
      if (temp_keeper_ >= 0) CloseFile(temp_keeper_);
      temp_keeper_ = -1;
      CloseLockedTarget(lock_fd_);
      lock_fd_ = -1;
      created_target_ = false;
      mode_ = Mode::kNone;
      outcome_ = "replaced";
      return 0;
    }
    case Mode::kInPlace:
      return EndInPlace(WriteTargetInPlace());
  }
  return -1;
}

void OutputFile::Abandon() {
  if (mode_ == Mode::kNone) return;
  outcome_ = damaged_ ? "partly written" : AbandonOutcome();
  switch (mode_) {
    case Mode::kNone:
      return;
    case Mode::kDirect:
      break;
    case Mode::kAppend:
      // Only to the length seen under the lock: records another run appended
      // before are never cut away.
      if (journal_.active()) {
        journal_.CutBack();
      } else if (old_length_ >= 0 && fd_ >= 0) {
        journal_platform::CutDurably(fd_, old_length_);
      }
      break;
    case Mode::kTemporary:
    case Mode::kInPlace:
      // Closed first: Windows removes no file that is still open.
      if (fd_ >= 0) CloseFile(fd_);
      fd_ = -1;
      if (!temp_path_.empty()) RemoveFile(temp_path_);
      temp_path_.clear();
      ForgetOnSignal(temp_slot_);
      temp_slot_ = -1;
      if (temp_keeper_ >= 0) CloseFile(temp_keeper_);
      temp_keeper_ = -1;
      // A target created only to be locked goes again, as it was missing.
      if (created_target_ && lock_fd_ >= 0 && StillNamedBy(lock_fd_, target_)) RemoveFile(target_);
      CloseLockedTarget(lock_fd_);
      lock_fd_ = -1;
      created_target_ = false;
      break;
  }
  if (fd_ >= 0) CloseFile(fd_);
  fd_ = -1;
  old_length_ = -1;
  mode_ = Mode::kNone;
}

}  // namespace kelvador
