// Every key is asked of the system's GetPrivateProfileStringA, so the
// definition file is read by exactly the rules the installations' files were
// written for.
#include <windows.h>

#include "platform/profile_file.h"
#include "platform/regular_file.h"

namespace kelvador {
namespace {

// The first buffer asked with; values that fill it are asked again with a
// buffer twice as large, up to the size of the largest file read.
constexpr std::size_t kFirstBufferSize = 4096;

}  // namespace

bool SystemReadsProfiles() { return true; }

// The profile call removes enclosing quotes only from a value it hands out
// whole, so the value is asked for in a buffer larger than it and cut here.
std::string SystemProfileString(const std::string& path, std::string_view section,
                                std::string_view key, std::size_t size) {
  if (size == 0) return {};
  const std::string section_text(section);
  const std::string key_text(key);
  std::string value;
  for (std::size_t buffer_size = kFirstBufferSize;; buffer_size *= 2) {
    value.assign(buffer_size, '\0');
    // Places at most buffer_size - 1 characters and a terminator; returns how
    // many, buffer_size - 1 when the value was cut.
    const DWORD count =
        GetPrivateProfileStringA(section_text.c_str(), key_text.c_str(), "", value.data(),
                                 static_cast<DWORD>(buffer_size), path.c_str());
    value.resize(count < buffer_size ? count : buffer_size - 1);
    if (value.size() + 1 < buffer_size ||
        buffer_size >= static_cast<std::size_t>(kMaxWholeFileBytes)) {
      break;
    }
  }
  if (value.size() > size - 1) value.resize(size - 1);
  return value;
}

}  // namespace kelvador
