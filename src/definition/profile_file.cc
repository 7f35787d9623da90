// Opening an initialization file: where the system reads such files itself
// every key is asked of it, elsewhere the file is read once and parsed by
// ProfileText.
#include <cstdio>
#include <memory>
#include <string>

#include "definition/profile_source.h"
#include "definition/profile_text.h"
#include "platform/file_lookup.h"
#include "platform/profile_file.h"

namespace kelvador {
namespace {

class SystemProfile : public ProfileSource {
 public:
  explicit SystemProfile(std::string path) : path_(std::move(path)) {}

  std::string GetString(std::string_view section, std::string_view key,
                        std::size_t size) const override {
    return SystemProfileString(path_, section, key, size);
  }

 private:
  std::string path_;
};

// The whole content of `path`, or the empty text when it cannot be read.
std::string ReadWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  std::string content;
  char chunk[65536];
  std::size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, count);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return {};
  return content;
}

}  // namespace

std::unique_ptr<ProfileSource> OpenProfileFile(const std::string& path) {
  if (SystemReadsProfiles()) return std::make_unique<SystemProfile>(path);
  return std::make_unique<ProfileText>(ReadWholeFile(ResolveFileName(path)));
}

}  // namespace kelvador
