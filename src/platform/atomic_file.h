#ifndef KELVADOR_PLATFORM_ATOMIC_FILE_H_
#define KELVADOR_PLATFORM_ATOMIC_FILE_H_

#include <string>
#include <string_view>

namespace kelvador {

// Writes `content` to `path` through a temporary file beside it that is then
// renamed over it, so that a reader finds the old file or the whole new one,
// never a part. Returns 0, or -1 with `*why` set to the system's reason; the
// temporary file is then gone and `path` unchanged.
int WriteFileAtomically(const std::string& path, std::string_view content, std::string* why);

// The file written when a signal ends the process. ArmEndingFile names it;
// SetEndingText gives what it is to hold: `before`, the exit status the signal
// gives (128 + its number) and `after`. WriteEndingFile, safe inside a signal
// handler, writes that through a temporary file and a rename; it does nothing
// before ArmEndingFile or where the platform has no such signals. One file per
// process; an empty path, or SetEndingText texts longer than 4000 bytes,
// disarm it.
void ArmEndingFile(const std::string& path);
void SetEndingText(std::string_view before, std::string_view after);
void WriteEndingFile(int signal_number);

// The absolute path of the working folder, or the empty text when unknown.
std::string CurrentFolder();

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_ATOMIC_FILE_H_
