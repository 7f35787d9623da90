#ifndef KELVADOR_PLATFORM_KEEP_PROPERTIES_H_
#define KELVADOR_PLATFORM_KEEP_PROPERTIES_H_

#include <string>

namespace kelvador {

// Whether a complete new file may take the place of an existing one by a
// rename without losing what writing the old file in place keeps. Where it may
// not (platform/in_place_write.h), the old file is written in place.

// Gives the new file open as `new_fd` (read and write, beside the old one)
// what the existing regular file open as `target_fd` in `folder` has: owner and
// group, permission bits, access control lists and extended attributes; an
// attribute or list the new file got from the folder and the old file lacks
// is taken away. True only when all of it could be given, the old file has a
// single link and it is no mount point of its own; on Windows, where the
// rename itself keeps lists and attributes, when it has a single link. False:
// write the old file in place (the new file is then fit only to copy from).
bool TakeOverProperties(int target_fd, const std::string& folder, int new_fd);

// Moves the complete, closed file `from` over `target` in the same folder so
// that the change survives a crash; on Windows the old file's access control
// list and attributes go to the new one. Returns 0, or -1 with errno set
// (EBUSY where `target` is a mount point of its own).
int RenameOver(const std::string& from, const std::string& target);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_KEEP_PROPERTIES_H_
