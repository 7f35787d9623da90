#ifndef KELVADOR_PLATFORM_WHOLE_FILE_H_
#define KELVADOR_PLATFORM_WHOLE_FILE_H_

#include <string>

namespace kelvador {

// Reads a whole file as bytes. Returns 0 with `*content` set; -1 with errno set
// when the file cannot be opened or read, or is no regular file of at most
// 64 MiB (a FIFO or a device is never waited on nor read without end). No copy
// of the bytes is left in memory given back.
int ReadFileBytes(const std::string& file_name, std::string* content);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_WHOLE_FILE_H_
