#ifndef KELVADOR_PLATFORM_WHOLE_FILE_H_
#define KELVADOR_PLATFORM_WHOLE_FILE_H_

#include <string>

namespace kelvador {

// Reads a whole file as bytes. Returns 0 with `*content` set; -1 when the file
// cannot be opened or read, with errno telling why.
int ReadFileBytes(const std::string& file_name, std::string* content);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_WHOLE_FILE_H_
