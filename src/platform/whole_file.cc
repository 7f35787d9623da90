/*
 * Reads a whole file by passing the call unchanged to ReadRegularFile.
 */
#include "platform/whole_file.h"

#include "platform/regular_file.h"

namespace kelvador {

int ReadFileBytes(const std::string& file_name, std::string* content) {
  return ReadRegularFile(file_name, content);
}

}  // namespace kelvador
