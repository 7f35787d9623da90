#ifndef KELVADOR_PLATFORM_FILE_STATUS_H_
#define KELVADOR_PLATFORM_FILE_STATUS_H_

#include <string>

namespace kelvador {

// True when `path` names a regular file, or a symbolic link to one; false for
// folders, FIFOs, devices and names that do not exist.
bool IsRegularFile(const std::string& path);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_FILE_STATUS_H_
