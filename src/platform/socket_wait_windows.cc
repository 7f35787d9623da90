// Windows sockets are SOCKET handles; libpq hands them out as int.
#include <winsock2.h>

#include "platform/socket_wait.h"

namespace kelvador {

int WaitOnSocket(int socket, bool for_write, int timeout_ms) {
  if (socket < 0) return -1;
  WSAPOLLFD entry{};
  entry.fd = static_cast<SOCKET>(socket);
  entry.events = for_write ? POLLWRNORM : POLLRDNORM;
  const int result = WSAPoll(&entry, 1, timeout_ms < 0 ? -1 : timeout_ms);
  if (result == SOCKET_ERROR) return -1;
  return result > 0 ? 1 : 0;
}

}  // namespace kelvador
