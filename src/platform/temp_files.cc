#include "platform/temp_files.h"

#include "platform/paths.h"

namespace kelvador {
namespace {

constexpr std::string_view kMarker = ".kelvador-";
constexpr std::size_t kMaxBaseInName = 100;
constexpr std::size_t kRandomCharacters = 6;
constexpr std::size_t kMaxPidDigits = 9;

}  // namespace

std::string TempFileStem(std::string_view folder, std::string_view base, std::string_view kind,
                         std::uint32_t pid) {
  std::string name = FolderPrefix(folder);
  name += '.';
  name += base.substr(0, kMaxBaseInName);
  name += kMarker;
  name += std::to_string(pid);
  name += '-';
  name += kind;
  return name;
}

std::uint32_t TempFileOwner(std::string_view name) {
  if (name.empty() || name[0] != '.') return 0;
  const std::size_t marker = name.rfind(kMarker);
  if (marker == std::string_view::npos) return 0;
  std::size_t i = marker + kMarker.size();
  const std::size_t digits_start = i;
  std::uint32_t pid = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - digits_start < kMaxPidDigits) {
    pid = pid * 10 + static_cast<std::uint32_t>(name[i] - '0');
    ++i;
  }
  if (i == digits_start || i >= name.size() || name[i] != '-') return 0;
  if (name.size() - i - 1 < kRandomCharacters) return 0;
  return pid;
}

}  // namespace kelvador
