#ifndef KELVADOR_PLATFORM_TEMP_FILES_H_
#define KELVADOR_PLATFORM_TEMP_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvador {

// Temporary files live beside the file they serve and are named
// ".<name>.kelvador-<pid>-<kind><6 random characters>", so that they are never
// mistaken for download files and a later run can tell whose they were.

// Creates a new, empty temporary file (readable and writable by this user
// only, not inherited by child processes) in `folder`, named after `base` and
// `kind`. Returns its descriptor and *path, or -1 with errno set when it
// cannot be created.
int CreateTempFile(const std::string& folder, std::string_view base, std::string_view kind,
                   std::string* path);

// Creates a temporary file as above (read and write) that goes away however the
// process ends: on POSIX systems its name is removed at once, on Windows the
// system deletes it when it is closed. Returns the descriptor or -1.
int CreateAnonymousTempFile(const std::string& folder, std::string_view base);

// Removes from `folder` the temporary files of this program whose process no
// longer exists (left behind by a killed run) and that belong to this user.
// Files of live processes, and everything else, are left alone.
void RemoveAbandonedTempFiles(const std::string& folder);

// The folder where the system keeps temporary files: TMPDIR when set, else
// /tmp; on Windows the folder GetTempPath names.
std::string SystemTempFolder();

// Closes a descriptor this file's routines returned.
void CloseTempFile(int fd);

// The name of a temporary file of process `pid` in `folder` without its six
// random characters: "<folder>/.<base>.kelvador-<pid>-<kind>", `base` cut to
// 100 bytes so that the name stays within the systems' 255-byte limit.
std::string TempFileStem(std::string_view folder, std::string_view base, std::string_view kind,
                         std::uint32_t pid);

// The process id in the name of a temporary file of this program, or 0 when
// `name` (without folder) is none.
std::uint32_t TempFileOwner(std::string_view name);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_TEMP_FILES_H_
