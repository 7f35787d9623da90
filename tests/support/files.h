#ifndef KELVADOR_TESTS_SUPPORT_FILES_H_
#define KELVADOR_TESTS_SUPPORT_FILES_H_

// Whole-file reads and writes for tests, on every platform the tests run on.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kelvador::testing {

// The bytes of the file at `path`; the empty text when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Replaces the file at `path` by `content`, creating its folder when missing.
inline void WriteWholeFile(const std::string& path, const std::string& content) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace kelvador::testing

#endif  // KELVADOR_TESTS_SUPPORT_FILES_H_
