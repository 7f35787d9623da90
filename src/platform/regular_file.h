#ifndef KELVADOR_PLATFORM_REGULAR_FILE_H_
#define KELVADOR_PLATFORM_REGULAR_FILE_H_

#include <cstdint>
#include <string>

namespace kelvador {

// The largest input file read whole (the settings and the definition file);
// a larger one counts as unreadable.
inline constexpr std::int64_t kMaxWholeFileBytes = std::int64_t{64} * 1024 * 1024;

// Reads the whole of `path` when it names a regular file (or a link to one) of
// at most kMaxWholeFileBytes. The file is opened without blocking and examined
// before anything is read, so a FIFO, a device or a folder is refused at once,
// never waited on nor read without end. Returns 0 with `*content` set; -1 with
// `*content` empty and errno set: EINVAL for what is no regular file, EFBIG for
// a file too large, the system's error otherwise.
int ReadRegularFile(const std::string& path, std::string* content);

// Whether `path` names a regular file of at most kMaxWholeFileBytes that can be
// opened for reading (examined as ReadRegularFile does, nothing read).
bool IsReadableRegularFile(const std::string& path);

// Why ReadRegularFile failed, from the errno it left: "not a regular file",
// "larger than 64 MiB", or the system's text.
std::string ReadFailureReason(int error_number);

// Appends `size` bytes of `data` to `*content`. Where the text must grow, its
// old bytes are wiped before their memory is given back: the settings file
// holds enciphered passwords, and no copy of them may stay behind.
void AppendLeavingNoCopy(std::string* content, const char* data, std::size_t size);

// The shared steps of each system's ReadRegularFile. AppendReadChunk appends
// one chunk read as AppendLeavingNoCopy does and returns 0, or EFBIG where the
// file grew past kMaxWholeFileBytes since it was examined. EndWholeFileRead
// wipes the chunk buffer and returns 0 when `error` is 0, else wipes and
// empties `*content` and returns -1 with errno set to `error`.
int AppendReadChunk(std::string* content, const char* chunk, std::size_t size);
int EndWholeFileRead(std::string* content, char* chunk, std::size_t chunk_size, int error);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_REGULAR_FILE_H_
