// Windows: MoveFileExA replaces the file in one step. There are no signals that
// a handler could catch to write the ending file, so that part does nothing.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/atomic_file.h"

namespace kelvador {

int WriteFileAtomically(const std::string& path, std::string_view content, std::string* why) {
  const std::string temp = path + ".tmp-" + std::to_string(GetCurrentProcessId());
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) {
    *why = std::strerror(errno);
    return -1;
  }
  bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  ok = std::fclose(file) == 0 && ok;
  if (ok && MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
    ok = false;
  }
  if (!ok) {
    DeleteFileA(temp.c_str());
    *why =
        "the file could not be written or renamed (error " + std::to_string(GetLastError()) + ")";
    return -1;
  }
  return 0;
}

void ArmEndingFile(const std::string&) {}
void SetEndingText(std::string_view, std::string_view) {}
void WriteEndingFile(int) {}

std::string CurrentFolder() {
  char buffer[MAX_PATH + 1];
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  if (length == 0 || length > MAX_PATH) return {};
  return std::string(buffer, length);
}

}  // namespace kelvador
