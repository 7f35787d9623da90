#ifndef KELVADOR_PLATFORM_IN_PLACE_WRITE_H_
#define KELVADOR_PLATFORM_IN_PLACE_WRITE_H_

#include <string>

namespace kelvador {

// Writing a file's new content into the file itself, where a rename would
// change what the file is (platform/keep_properties.h): its links, owner,
// group, lists, attributes or mount stay as they are. The content is complete
// in a staged file before the file is touched; a copy of the old content is
// saved first where the space allows, as "<name>.kelvador-saved-<pid>" in the
// staged file's folder, so that a failure puts the old content back. A run
// killed while copying leaves that copy; no run reads or removes it.

enum class InPlaceResult {
  kWritten,         // the file has the new content, flushed to disk
  kOldContentBack,  // the write failed (errno tells why); the old content is back
  kDamaged          // the write failed and the old content could not be put back
};

// Makes the whole content of `staged_fd` (a file written from its start, open
// for reading) the content of the file open for writing as `target_fd`, named
// `target`, saving its old content in `save_folder` meanwhile. With kDamaged,
// `*saved_path` names the copy of the old content that was kept, or is empty
// when none could be made.
InPlaceResult WriteInPlace(int target_fd, int staged_fd, const std::string& target,
                           const std::string& save_folder, std::string* saved_path);

// The pieces each platform supplies; each sets errno on failure.

// Opens the existing file `path` for writing in place, without creating or
// cutting it, and without waiting for a reader of a FIFO; -1 when it cannot be
// opened.
int OpenToWriteInPlace(const std::string& path);
// Opens `path` for reading, without waiting for a writer of a FIFO; -1 when it
// cannot be.
int OpenToCopyFrom(const std::string& path);
// Creates the new file `path` for reading and writing by this user only; -1
// when it cannot be created (EEXIST when it exists).
int CreateSavedCopy(const std::string& path);
// Cuts the file open as `to_fd` to nothing, copies the whole content of
// `from_fd` into it and flushes it to disk. Returns 0 or -1.
int CopyWholeContent(int from_fd, int to_fd);
// Flushes the file open as `fd` to disk. Returns 0 or -1.
int SyncToDisk(int fd);
// Closes a descriptor of these routines.
void CloseInPlaceFile(int fd);
// Removes the file `path`.
void RemoveInPlaceFile(const std::string& path);
// This process's id, for the name of the saved copy.
unsigned long InPlaceProcessId();

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_IN_PLACE_WRITE_H_
