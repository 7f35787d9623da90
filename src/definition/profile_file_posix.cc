// The Linux side of the profile lookup: the file is read once and parsed by
// ProfileText. A Windows build replaces this file with one that asks
// GetPrivateProfileStringA.
#include <memory>
#include <string>

#include "definition/profile_source.h"
#include "definition/profile_text.h"
#include "platform/file_lookup.h"
#include "platform/regular_file.h"

namespace kelvador {

std::unique_ptr<ProfileSource> OpenProfileFile(const std::string& path) {
  // What cannot be read as a regular file reads as an empty one.
  std::string content;
  ReadRegularFile(ResolveFileName(path), &content);
  return std::make_unique<ProfileText>(content);
}

}  // namespace kelvador
