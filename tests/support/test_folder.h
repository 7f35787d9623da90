#ifndef KELVADOR_TESTS_SUPPORT_TEST_FOLDER_H_
#define KELVADOR_TESTS_SUPPORT_TEST_FOLDER_H_

// A scratch folder for unit tests that write files, on every platform the
// tests run on (the Windows build runs them under Wine).

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#if defined(__linux__)
#include <dirent.h>
#endif

#include "support/files.h"

namespace kelvador::testing {

// A fresh folder under the system's temporary folder, removed with its files.
class TestFolder {
 public:
  TestFolder() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate =
          base / ("records-" + std::to_string(stamp) + "-" + std::to_string(counter++));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate.string();
        return;
      }
    }
  }
  ~TestFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const {
    return (std::filesystem::path(path_) / name).string();
  }

  // The names in the folder, hidden ones included.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::string path_;
};

// Open descriptors of this process; -1 where the system does not list them.
inline int OpenDescriptorCount() {
#if defined(__linux__)
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
#else
  return -1;
#endif
}

}  // namespace kelvador::testing

#endif  // KELVADOR_TESTS_SUPPORT_TEST_FOLDER_H_
