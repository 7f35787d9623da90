#ifndef KELVADOR_PLATFORM_TEMP_FILES_H_
#define KELVADOR_PLATFORM_TEMP_FILES_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvador {

// Temporary files live beside the file they serve and are named
// ".<name>.kelvador-<pid>-<kind><6 random characters>", so that they are never
// mistaken for download files. Their creator holds the lock of
// platform/file_lock.h on each for as long as it has the file open: a file
// whose lock another run can take was left behind by a run that ended, which
// holds across PID namespaces and, where the file system passes locks to its
// server, across machines.

// The kinds of temporary file: a download file's new content, and a run of
// sorted records.
inline constexpr std::string_view kNewContentKind = "";
inline constexpr std::string_view kSortedRunKind = "run-";

// Creates a new, empty temporary file (readable and writable by this user
// only, not inherited by child processes) in `folder`, named after `base` and
// `kind`, and takes its lock. It is created through the folder, so a name
// longer than the system's limit for a whole path works where `folder` fits.
// Returns its descriptor and *path, or -1 with errno set when it cannot be
// created.
int CreateTempFile(const std::string& folder, std::string_view base, std::string_view kind,
                   std::string* path);

// Creates a temporary file as above (read and write) that goes away however the
// process ends: on POSIX systems its name is removed at once, on Windows the
// system deletes it when it is closed. Returns the descriptor or -1.
int CreateAnonymousTempFile(const std::string& folder, std::string_view base);

// Removes from `folder` the temporary files of this program that no run holds
// any more (left behind by a killed run), whoever owns them, as far as this
// user may open and remove them. Files a run holds, and every name that is
// not exactly one this program makes, are left alone.
void RemoveAbandonedTempFiles(const std::string& folder);

// Renames `from` to `to` and removes `path`, each through its folder, so that
// names longer than the system's limit for a whole path work where their
// folders fit. Return 0, or -1 with errno set.
int RenameThroughFolder(const std::string& from, const std::string& to);
int RemoveThroughFolder(const std::string& path);

// The folder where the system keeps temporary files: TMPDIR when set, else
// /tmp; on Windows the folder GetTempPath names.
std::string SystemTempFolder();

// Closes a descriptor this file's routines returned, which lets its lock go.
void CloseTempFile(int fd);

// The name of a temporary file of process `pid` in `folder` without its six
// random characters: "<folder>/.<base>.kelvador-<pid>-<kind>", `base` cut to
// 100 bytes so that the name stays within the systems' 255-byte limit.
std::string TempFileStem(std::string_view folder, std::string_view base, std::string_view kind,
                         std::uint32_t pid);

// The six random characters of a temporary file's name, one letter or digit
// for each of six random bytes; the only characters IsTempFileName accepts there.
std::string RandomNameCharacters(const std::array<unsigned char, 6>& bytes);

// Whether `name` (without folder) is exactly a temporary file name this
// program makes: a stem of one of the kinds above and six random letters or
// digits, nothing after.
bool IsTempFileName(std::string_view name);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_TEMP_FILES_H_
