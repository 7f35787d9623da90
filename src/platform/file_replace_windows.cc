#include <windows.h>

#include "platform/file_replace.h"

namespace kelvador {

// Permissions come from the folder's access control lists, as for any file
// created there; the old file's list is not copied.
int ReplaceFileAtomically(const std::string& path, std::string_view content, std::string* error) {
  const std::string target = FollowLinks(path);
  const std::string temporary = target + ".tmp" + std::to_string(GetCurrentProcessId());
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot create " + temporary;
    return -1;
  }
  DWORD written = 0;
  const bool ok =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
      written == content.size() && FlushFileBuffers(file);
  CloseHandle(file);
  if (!ok || !MoveFileExA(temporary.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temporary.c_str());
    *error = "cannot write " + target;
    return -1;
  }
  return 0;
}

}  // namespace kelvador
