#ifndef KELVADOR_PLATFORM_FILE_WRITER_H_
#define KELVADOR_PLATFORM_FILE_WRITER_H_

#include <cstddef>
#include <cstdint>

namespace kelvador {

// Writes past the file cache must start, end and sit in memory on a boundary
// of this many bytes; 4 KiB suits disks with 512-byte and 4 KiB sectors alike.
inline constexpr std::size_t kDiskBlock = 4096;

// WriteToFile's result when a write past the file cache was refused for its
// size or alignment: the same bytes may go through the cache instead.
inline constexpr std::int64_t kWriteNeedsCache = -2;

// Writes up to `size` bytes of `data` to the file open as `fd`, repeating when
// a signal interrupts. Returns the count written (0 means no progress: on a
// regular file, no space), kWriteNeedsCache, or -1 on any other failure.
std::int64_t WriteToFile(int fd, const void* data, std::size_t size);

// Has later writes to `fd` go from the caller's memory to the disk past the
// system's file cache (true) or through it again (false). Returns true when
// the file now writes so; switching on returns false where the system or the
// file system has no such writing, switching off returns false when the file
// keeps it.
bool BypassFileCache(int fd, bool bypass);

// Asks the system to start putting the written pages of `fd` on disk now, so
// that a final flush to disk finds little left to do; only a request, nothing
// is waited for. Does nothing where the system has no such request.
void StartWriteback(int fd);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_FILE_WRITER_H_
