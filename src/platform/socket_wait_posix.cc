/*
 * Waits until `socket` is ready to read or write: 1 when ready, 0 on timeout, -1 on error or a
 * negative socket. A negative `timeout_ms` makes poll wait without end.
 */
#include <poll.h>

#include <cerrno>
#include <chrono>

#include "platform/socket_wait.h"

namespace kelvador {

int WaitOnSocket(int socket, bool for_write, int timeout_ms) {
  if (socket < 0) return -1;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  pollfd entry{socket, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
  int wait_ms = timeout_ms;
  for (;;) {
    const int result = poll(&entry, 1, wait_ms);
    if (result >= 0) return result > 0 ? 1 : 0;
    if (errno != EINTR) return -1;
    if (timeout_ms >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // A signal restarts poll with only the time left before the deadline, so repeated signals
      // never stretch the wait; once the deadline has passed, poll checks once more without
      // waiting.
      wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
  }
}

}  // namespace kelvador
