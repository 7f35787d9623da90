#include <cerrno>

#include <poll.h>

#include "platform/socket_wait.h"

namespace kelvador {

int WaitForSocket(int socket, bool for_reading) {
  if (socket < 0) return -1;
  pollfd wanted{socket, static_cast<short>(for_reading ? POLLIN : POLLOUT), 0};
  for (;;) {
    if (poll(&wanted, 1, -1) >= 0) return 0;
    if (errno != EINTR) return -1;
  }
}

}  // namespace kelvador
