#ifndef KELVADOR_PLATFORM_FILE_REPLACE_H_
#define KELVADOR_PLATFORM_FILE_REPLACE_H_

#include <string>
#include <string_view>

namespace kelvador {

// Replaces the file `path` (or the file a symbolic link there points to, links
// followed as for a download file: platform/target_path.h) with
// `content`: written to a temporary file in the same folder, flushed to disk and
// renamed over the old one, so readers see the old or the new file, never a
// part. Where the rename would change what the old file is (its links, owner,
// group, lists or attributes, its own mount; platform/keep_properties.h) or
// its folder takes no new file, the content is written into the old file in
// place instead (platform/in_place_write.h). A new file is readable by this
// user only. Returns 0; -1 with `*error` set, the old file unchanged unless
// the message says it is partly written.
int ReplaceFileAtomically(const std::string& path, std::string_view content, std::string* error);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_FILE_REPLACE_H_
