// POSIX systems have no profile call: the program parses the file itself.
#include "platform/profile_file.h"

namespace kelvador {

bool SystemReadsProfiles() { return false; }

std::string SystemProfileString(const std::string&, std::string_view, std::string_view,
                                std::size_t) {
  return {};
}

}  // namespace kelvador
