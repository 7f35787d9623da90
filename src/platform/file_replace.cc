#include "platform/file_replace.h"

#include <filesystem>
#include <system_error>

namespace kelvador {

std::string FollowLinks(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    if (!error) return target.string();
  }
  return path;
}

}  // namespace kelvador
