#include "platform/process_limits.h"

#include <algorithm>

namespace kelvador {
namespace {

// A limit at or above this is no limit: cgroup v1 writes the largest page
// multiple of a signed 64-bit number when none is set.
constexpr std::uint64_t kNoLimitFrom = std::uint64_t{1} << 62;

std::string_view TrimmedLine(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// Splits `text` at `separator`; an empty text gives no fields.
std::vector<std::string_view> Fields(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    if (end != 0) fields.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return fields;
}

std::vector<std::string_view> Lines(std::string_view text) { return Fields(text, '\n'); }

// A path of mountinfo, whose blanks, tabs, line feeds and backslashes are
// written as three octal digits after a backslash.
std::string UnescapedPath(std::string_view text) {
  std::string path;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::string_view digits = text.substr(at + 1, 3);
    if (text[at] == '\\' && digits.size() == 3 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
      path.push_back(static_cast<char>((text[at + 1] - '0') * 64 + (text[at + 2] - '0') * 8 +
                                       (text[at + 3] - '0')));
      at += 3;
    } else {
      path.push_back(text[at]);
    }
  }
  return path;
}

// A mount of a cgroup hierarchy: the memory controller's (v1) or the unified one (v2).
struct CgroupMount {
  bool unified = false;
  std::string root;   // the folder of the hierarchy mounted
  std::string point;  // where it is mounted
};

std::vector<CgroupMount> CgroupMounts(std::string_view mountinfo) {
  std::vector<CgroupMount> mounts;
  for (std::string_view line : Lines(mountinfo)) {
    const std::vector<std::string_view> fields = Fields(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
    // id, parent, device, root, mount point, options, optional fields, "-",
    // type, source, super options.
    if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 4) continue;
    const std::string_view type = dash[1];
    CgroupMount mount{type == "cgroup2", UnescapedPath(fields[3]), UnescapedPath(fields[4])};
    if (type == "cgroup") {
      const std::vector<std::string_view> options = Fields(dash[3], ',');
      if (std::find(options.begin(), options.end(), "memory") == options.end()) continue;
    } else if (!mount.unified) {
      continue;
    }
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

// `path` below `root`, with a leading "/"; the empty text when it is not below it.
std::string RelativeTo(const std::string& path, const std::string& root) {
  if (root == "/") return path;
  if (path.compare(0, root.size(), root) != 0) return {};
  if (path.size() == root.size()) return "/";
  if (path[root.size()] != '/') return {};
  return path.substr(root.size());
}

}  // namespace

std::uint64_t SmallestMemoryLimit(const MemoryLimits& limits) {
  std::uint64_t smallest = 0;
  for (const std::uint64_t limit :
       {limits.physical, limits.cgroup, limits.address_space, limits.data, limits.job}) {
    if (limit != 0 && (smallest == 0 || limit < smallest)) smallest = limit;
  }
  return smallest;
}

std::uint64_t RemainingUnderLimit(std::uint64_t limit, std::uint64_t used) {
  if (limit == 0) return 0;
  return limit > used ? limit - used : 1;
}

std::uint64_t ParseCgroupMemoryLimit(std::string_view content) {
  const std::string_view text = TrimmedLine(content);
  if (text.empty() || text.size() > 20) return 0;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;  // "max", or not a number
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value >= kNoLimitFrom ? 0 : value;
}

std::uint64_t ParseStatusKibibytes(std::string_view content, std::string_view name) {
  for (std::string_view line : Lines(content)) {
    if (line.size() <= name.size() || line.compare(0, name.size(), name) != 0 ||
        line[name.size()] != ':') {
      continue;
    }
    std::uint64_t value = 0;
    for (const char c : line.substr(name.size() + 1)) {
      if (c >= '0' && c <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
      } else if (c != ' ' && c != '\t') {
        break;
      }
    }
    return value * 1024;
  }
  return 0;
}

std::vector<CgroupMemoryFolder> CgroupMemoryFolders(std::string_view proc_self_cgroup,
                                                    std::string_view proc_self_mountinfo) {
  const std::vector<CgroupMount> mounts = CgroupMounts(proc_self_mountinfo);
  std::vector<CgroupMemoryFolder> folders;
  for (std::string_view line : Lines(proc_self_cgroup)) {
    // hierarchy-ID:controller-list:cgroup-path; v2 is "0::path".
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string path(TrimmedLine(line.substr(second + 1)));
    const bool unified = line.substr(0, first) == "0" && controllers.empty();
    if (!unified) {
      const std::vector<std::string_view> names = Fields(controllers, ',');
      if (std::find(names.begin(), names.end(), "memory") == names.end()) continue;
    }
    for (const CgroupMount& mount : mounts) {
      if (mount.unified != unified) continue;
      // A cgroup outside the mounted part (another namespace's view) is
      // limited at least by the mounted part's own limit.
      const std::string relative = RelativeTo(path, mount.root);
      std::string folder = mount.point;
      if (relative.size() > 1) folder = mount.point == "/" ? relative : mount.point + relative;
      folders.push_back({folder, mount.point, unified ? "memory.max" : "memory.limit_in_bytes"});
      break;
    }
  }
  return folders;
}

}  // namespace kelvador
