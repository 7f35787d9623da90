// The download file's name on Windows. There are no descriptor names such as
// /dev/stdout (CON is a device and is written directly), and no sticky
// folders, so no link or file is refused for where it lies; a symbolic link
// is left to the system, which replaces the link's own file.
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/target_path.h"

namespace kelvador {

TargetPath ResolveTarget(const std::string& target) {
  TargetPath resolved;
  if (target.empty()) {
    errno = ENOENT;
    return resolved;
  }
  resolved.kind = TargetPath::Kind::kFile;
  resolved.path = target;
  return resolved;
}

bool MayStillWrite(const std::string&, int) { return true; }

int DuplicateInherited(int descriptor) { return _dup(descriptor); }

}  // namespace kelvador
