#ifndef KELVADOR_PLATFORM_SOCKET_WAIT_H_
#define KELVADOR_PLATFORM_SOCKET_WAIT_H_

namespace kelvador {

// Waits, without a time limit, until the connected socket `socket` can be read
// (`for_reading` true) or written. Returns 0, or -1 when the socket is invalid
// or the wait failed; a wait cut short by a signal is resumed.
int WaitForSocket(int socket, bool for_reading);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_SOCKET_WAIT_H_
