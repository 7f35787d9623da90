// On Windows the rename itself (ReplaceFile) gives the new file the old one's
// access control list, attributes and creation time; only a file with more
// than one name (a hard link) is written in place.
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/keep_properties.h"

namespace kelvador {

bool TakeOverProperties(int target_fd, const std::string&, int) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(target_fd));
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return false;
  return info.nNumberOfLinks == 1;
}

int RenameOver(const std::string& from, const std::string& target) {
  constexpr DWORD kReplaceFlags = REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS;
  if (ReplaceFileA(target.c_str(), from.c_str(), nullptr, kReplaceFlags, nullptr, nullptr)) {
    return 0;
  }
  // A target that is missing (or that ReplaceFile cannot take) is moved over.
  if (MoveFileExA(from.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return -1;
}

}  // namespace kelvador
