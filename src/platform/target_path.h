#ifndef KELVADOR_PLATFORM_TARGET_PATH_H_
#define KELVADOR_PLATFORM_TARGET_PATH_H_

#include <string>

namespace kelvador {

// What the name of a download file leads to, decided before anything is
// opened. Symbolic links are followed one at a time, and only as the
// kernel's protected_symlinks rule would let an open follow them: a link in
// a sticky folder that everybody may write is followed only when it belongs
// to this user or to the folder's owner. An existing regular file in such a
// folder is written only as the protected_regular rule allows: when it
// belongs to this user or to the folder's owner. Both are applied whatever
// the machine's own settings say, so that a link or file planted in /tmp by
// another user never receives the records of a run started by root.
struct TargetPath {
  enum class Kind {
    kRefused,     // cannot be written (errno set)
    kDescriptor,  // names a descriptor this process holds (/dev/stdout, /dev/fd/N)
    kFile,        // a regular file, or a name where one is to be created
    kOther        // exists but is no regular file: a FIFO, a terminal, /dev/null
  };
  Kind kind = Kind::kRefused;
  int descriptor = -1;  // kDescriptor: the descriptor, to be written through
  std::string path;     // kFile: the final name, links followed; kOther: the file
};

// Resolves `target` as described above.
TargetPath ResolveTarget(const std::string& target);

// Whether the file open as `fd` under the name `path` (a kFile path) may
// still be written by the rules above: a file another user put in the
// target's place after ResolveTarget was called is not. True for a file that
// is not regular.
bool MayStillWrite(const std::string& path, int fd);

// A new descriptor (not inherited by child processes) for the file open as
// the inherited `descriptor`, so that closing it leaves the original open;
// -1 with errno set.
int DuplicateInherited(int descriptor);

// Removes the temporary files of dead runs (platform/temp_files.h) from the
// folder of a kFile target; does nothing for other kinds.
void RemoveAbandonedTempFilesBeside(const TargetPath& target);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_TARGET_PATH_H_
