#ifndef KELVADOR_PLATFORM_FILE_REPLACE_H_
#define KELVADOR_PLATFORM_FILE_REPLACE_H_

#include <string>
#include <string_view>

namespace kelvador {

// Replaces the file `path` (or the file a symbolic link there points to) with
// `content`: written to a temporary file in the same folder, flushed to disk and
// renamed over the old one, so readers see the old or the new file, never a
// part. The new file gets the old file's permissions, 0600 when there was none.
// Returns 0; -1 with `*error` set, the old file untouched.
int ReplaceFileAtomically(const std::string& path, std::string_view content, std::string* error);

// The real file a path names: symbolic links are followed, so that the link
// itself stays in place. A path that does not exist yet is kept as it is.
std::string FollowLinks(const std::string& path);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_FILE_REPLACE_H_
