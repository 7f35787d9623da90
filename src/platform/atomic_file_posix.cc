/*
 * Writes files whole through a temporary file renamed over the target, and keeps what a signal
 * handler needs to write an ending file in fixed, process-wide storage. ArmEndingFile copies the
 * target and temporary names; SetEndingText fills the text slot not in use and then publishes it;
 * WriteEndingFile, called from a handler, reads the published slot, formats 128 plus the signal
 * number without allocating and writes before, status and after through the same temp-and-rename
 * path. Both the name and a text must be set, and the file armed, before WriteEndingFile writes
 * anything.
 */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"

namespace kelvador {
namespace {

// The process id keeps two processes writing the same path from sharing a temporary file, e.g.
// "out.tmp-4312".
std::string TemporaryName(const std::string& path) {
  return path + ".tmp-" + std::to_string(getpid());
}

// Loops over short writes and retries on EINTR; a failed or zero-byte write returns false. It uses
// only write, so the signal handler can call it.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// The ending file lives in fixed storage, since a signal handler may neither
// allocate nor lock; it is process-wide because a handler receives nothing but
// the signal number. Two text slots let a new text be filled while the handler
// may still read the one in use.
constexpr std::size_t kPathSize = 4096;
constexpr std::size_t kTextSize = 4000;
struct EndingText {
  char before[kTextSize];
  std::size_t before_size = 0;
  char after[kTextSize];
  std::size_t after_size = 0;
};
char g_ending_path[kPathSize];
char g_ending_temp[kPathSize];
EndingText g_ending_texts[2];
std::atomic<int> g_ending_slot{-1};  // the slot in use; -1 while disarmed
std::atomic<bool> g_ending_armed{false};

}  // namespace

int WriteFileAtomically(const std::string& path, std::string_view content, std::string* why) {
  const std::string temp = TemporaryName(path);
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  bool ok = WriteAll(fd, content.data(), content.size());
  // The error is taken at once, before close can change errno; the first failure's reason is the
  // one reported.
  int error = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    *why = std::strerror(error != 0 ? error : EIO);
    return -1;
  }
  return 0;
}

void ArmEndingFile(const std::string& path) {
  // Disarmed first, so a handler running meanwhile never uses half-copied names.
  g_ending_armed.store(false, std::memory_order_release);
  if (path.empty()) return;
  const std::string temp = TemporaryName(path);
  // The temporary name is the longer one, so this check covers both; a name too long leaves the
  // file disarmed.
  if (temp.size() >= kPathSize) return;
  std::memcpy(g_ending_path, path.c_str(), path.size() + 1);
  std::memcpy(g_ending_temp, temp.c_str(), temp.size() + 1);
  g_ending_armed.store(true, std::memory_order_release);
}

void SetEndingText(std::string_view before, std::string_view after) {
  if (before.size() > kTextSize || after.size() > kTextSize) {
    g_ending_slot.store(-1, std::memory_order_release);
    return;
  }
  // Takes the slot not in use: from -1 or 1 it fills 0, from 0 it fills 1, so a handler still
  // reading the published slot is not disturbed until the store below.
  const int slot = g_ending_slot.load(std::memory_order_acquire) == 0 ? 1 : 0;
  EndingText& text = g_ending_texts[slot];
  std::memcpy(text.before, before.data(), before.size());
  text.before_size = before.size();
  std::memcpy(text.after, after.data(), after.size());
  text.after_size = after.size();
  g_ending_slot.store(slot, std::memory_order_release);
}

void WriteEndingFile(int signal_number) {
  const int slot = g_ending_slot.load(std::memory_order_acquire);
  if (!g_ending_armed.load(std::memory_order_acquire) || slot < 0) return;
  const int saved_errno = errno;
  const EndingText& text = g_ending_texts[slot];
  char status[12];
  int length = 0;
  char digits[12];
  // Digits come out lowest first and are reversed below: signal 15 gives 143, stored as "341" and
  // copied as "143". The length test still writes "0" when the value is zero.
  for (unsigned value = 128u + static_cast<unsigned>(signal_number); value > 0 || length == 0;
       value /= 10) {
    digits[length++] = static_cast<char>('0' + value % 10);
  }
  for (int i = 0; i < length; ++i) status[i] = digits[length - 1 - i];
  const int fd = open(g_ending_temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd >= 0) {
    const bool ok = WriteAll(fd, text.before, text.before_size) &&
                    WriteAll(fd, status, static_cast<std::size_t>(length)) &&
                    WriteAll(fd, text.after, text.after_size);
    // The target is replaced only after a full write and a clean close; otherwise the temporary
    // file is removed.
    if (close(fd) == 0 && ok && rename(g_ending_temp, g_ending_path) == 0) {
      errno = saved_errno;
      return;
    }
    unlink(g_ending_temp);
  }
  // Restored so the code the signal interrupted sees its own errno.
  errno = saved_errno;
}

std::string CurrentFolder() {
  char buffer[kPathSize];
  // A working folder whose path does not fit the buffer, or any other failure, gives the empty
  // text.
  if (getcwd(buffer, sizeof buffer) == nullptr) return {};
  return buffer;
}

}  // namespace kelvador
