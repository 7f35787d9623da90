/*
 * Tells regular files from other names through stat, which follows symbolic links.
 */
#include <sys/stat.h>

#include "platform/file_status.h"

namespace kelvador {

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace kelvador
