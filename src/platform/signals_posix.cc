// Removal of temporary files when a signal ends the process, and the write
// signals that become write errors.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/signals.h"

namespace kelvador {
namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

// The paths to remove when a signal ends the process. This is process-wide on
// purpose: a signal handler receives nothing but the signal number, so it can
// only reach what a global holds. Slots are fixed arrays guarded by atomics, so
// the handler needs neither locks nor allocation. A slot holds a descriptor of
// the file's folder and its name there, so that a path longer than the
// system's limit is removed too.
constexpr int kSlotCount = 16;
constexpr std::size_t kSlotPathSize = 4096;
enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2 };
struct PathSlot {
  std::atomic<int> state{kFree};
  int folder_fd = AT_FDCWD;  // AT_FDCWD: `path` is the whole path
  char path[kSlotPathSize];
};
PathSlot g_slots[kSlotCount];
std::once_flag g_handlers_once;
std::atomic<void (*)(int)> g_ending_hook{nullptr};

extern "C" void RemoveFilesAndDie(int signal_number) {
  const int saved_errno = errno;
  if (void (*hook)(int) = g_ending_hook.load(std::memory_order_acquire)) hook(signal_number);
  for (PathSlot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) == kArmed) {
      unlinkat(slot.folder_fd, slot.path, 0);
    }
  }
  errno = saved_errno;
  // SA_RESETHAND restored the default action; raising again ends the process
  // as the signal would have without this handler.
  raise(signal_number);
}

void InstallHandlers() {
  for (int signal_number : kCleanupSignals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    // An ignored or otherwise handled signal keeps its disposition.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveFilesAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

int RemoveOnSignal(const std::string& path) {
  std::call_once(g_handlers_once, InstallHandlers);
  std::string folder;
  std::string name;
  SplitTargetName(path, &folder, &name);
  int folder_fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) {
    folder_fd = AT_FDCWD;
    name = path;
  }
  for (int i = 0; i < kSlotCount && name.size() < kSlotPathSize; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    g_slots[i].folder_fd = folder_fd;
    std::memcpy(g_slots[i].path, name.c_str(), name.size() + 1);
    g_slots[i].state.store(kArmed, std::memory_order_release);
    return i;
  }
  if (folder_fd != AT_FDCWD) close(folder_fd);
  return -1;
}

void SetEndingSignalHook(void (*hook)(int signal_number)) {
  g_ending_hook.store(hook, std::memory_order_release);
  std::call_once(g_handlers_once, InstallHandlers);
}

void ForgetOnSignal(int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  // Disarmed before its folder is let go, and a new path comes only once free.
  const int folder_fd = g_slots[slot].folder_fd;
  g_slots[slot].state.store(kFilling, std::memory_order_release);
  if (folder_fd != AT_FDCWD) close(folder_fd);
  g_slots[slot].folder_fd = AT_FDCWD;
  g_slots[slot].state.store(kFree, std::memory_order_release);
}

void TurnWriteSignalsIntoErrors() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace kelvador
