/*
 * Tells regular files from other names through _stati64 and the file type bits of its mode.
 */
#include <sys/stat.h>

#include "platform/file_status.h"

namespace kelvador {

bool IsRegularFile(const std::string& path) {
  struct _stati64 info {};
  return !path.empty() && _stati64(path.c_str(), &info) == 0 &&
         (info.st_mode & _S_IFMT) == _S_IFREG;
}

}  // namespace kelvador
