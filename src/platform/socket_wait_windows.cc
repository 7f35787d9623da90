// Windows sockets are SOCKET handles; libpq hands them out as int.
#include <winsock2.h>

#include "platform/socket_wait.h"

namespace kelvador {

int WaitForSocket(int socket, bool for_reading) {
  if (socket < 0) return -1;
  WSAPOLLFD wanted{};
  wanted.fd = static_cast<SOCKET>(socket);
  wanted.events = for_reading ? POLLRDNORM : POLLWRNORM;
  return WSAPoll(&wanted, 1, -1) >= 0 ? 0 : -1;
}

}  // namespace kelvador
