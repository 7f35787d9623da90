// Windows installations name their files with backslashes, exactly as the
// operators' documentation and scripts give them.
#include "platform/paths.h"

namespace kelvador {

std::string SettingsFilePath() { return "..\\..\\Files\\Vantorium.Ini"; }

std::string FolderPrefix(std::string_view folder) {
  std::string prefix(folder);
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/' && prefix.back() != ':') {
    prefix += '\\';
  }
  return prefix;
}

}  // namespace kelvador
