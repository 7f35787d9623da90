// Every key is asked of the system's GetPrivateProfileStringA, so the
// definition file is read by exactly the rules the installations' files were
// written for.
#include <windows.h>

#include "platform/profile_file.h"

namespace kelvador {

bool SystemReadsProfiles() { return true; }

std::string SystemProfileString(const std::string& path, std::string_view section,
                                std::string_view key, std::size_t size) {
  if (size == 0) return {};
  const std::string section_text(section);
  const std::string key_text(key);
  std::string value(size, '\0');
  // Places at most size - 1 characters and a terminator; returns how many.
  const DWORD count = GetPrivateProfileStringA(section_text.c_str(), key_text.c_str(), "",
                                               value.data(), static_cast<DWORD>(size), path.c_str());
  value.resize(count < size ? count : size - 1);
  return value;
}

}  // namespace kelvador
