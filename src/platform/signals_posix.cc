// Removal of temporary files when a signal ends the process, and the write
// signals that become write errors.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <unistd.h>

#include "platform/signals.h"

namespace kelvador {
namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

// The paths to remove when a signal ends the process. This is process-wide on
// purpose: a signal handler receives nothing but the signal number, so it can
// only reach what a global holds. Slots are fixed arrays guarded by atomics, so
// the handler needs neither locks nor allocation.
constexpr int kSlotCount = 16;
constexpr std::size_t kSlotPathSize = 4096;
enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2 };
struct PathSlot {
  std::atomic<int> state{kFree};
  char path[kSlotPathSize];
};
PathSlot g_slots[kSlotCount];
std::once_flag g_handlers_once;
std::atomic<void (*)(int)> g_ending_hook{nullptr};

extern "C" void RemoveFilesAndDie(int signal_number) {
  const int saved_errno = errno;
  if (void (*hook)(int) = g_ending_hook.load(std::memory_order_acquire)) hook(signal_number);
  for (PathSlot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) == kArmed) unlink(slot.path);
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
  if (path.size() >= kSlotPathSize) return -1;
  for (int i = 0; i < kSlotCount; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].state.store(kArmed, std::memory_order_release);
    return i;
  }
  return -1;
}

void SetEndingSignalHook(void (*hook)(int signal_number)) {
  g_ending_hook.store(hook, std::memory_order_release);
  std::call_once(g_handlers_once, InstallHandlers);
}

void ForgetOnSignal(int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  g_slots[slot].state.store(kFree, std::memory_order_release);
}

void TurnWriteSignalsIntoErrors() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace kelvador
