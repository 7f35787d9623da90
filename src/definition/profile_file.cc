// Opening an initialization file: where the system reads such files itself
// every key is asked of it, elsewhere the file is read once and parsed by
// ProfileText. What is no regular file (a FIFO, a device, a file too large)
// reads as an empty one on both sides.
#include "platform/profile_file.h"

#include <memory>
#include <string>

#include "definition/profile_source.h"
#include "definition/profile_text.h"
#include "platform/file_lookup.h"
#include "platform/regular_file.h"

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

}  // namespace

std::unique_ptr<ProfileSource> OpenProfileFile(const std::string& path) {
  if (SystemReadsProfiles()) {
    // The profile call would wait on a pipe or read a device without end.
    if (!IsReadableRegularFile(path)) return std::make_unique<ProfileText>("");
    return std::make_unique<SystemProfile>(path);
  }
  std::string content;
  ReadRegularFile(ResolveFileName(path), &content);
  return std::make_unique<ProfileText>(content);
}

}  // namespace kelvador
