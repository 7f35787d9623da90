#ifndef KELVADOR_PLATFORM_PROFILE_FILE_H_
#define KELVADOR_PLATFORM_PROFILE_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvador {

// True where the system itself reads initialization files (Windows, through
// GetPrivateProfileStringA); elsewhere the program parses them itself.
bool SystemReadsProfiles();

// Where SystemReadsProfiles(): the value of `key` in `section` of the
// initialization file `path` as the system reads it, read whole, without one
// pair of enclosing quotes, then cut to `size` - 1 characters (empty for a size
// of 0); the empty text when the key, the section
// or the file is missing. Elsewhere always the empty text.
std::string SystemProfileString(const std::string& path, std::string_view section,
                                std::string_view key, std::size_t size);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_PROFILE_FILE_H_
