#ifndef KELVADOR_PLATFORM_SOCKET_WAIT_H_
#define KELVADOR_PLATFORM_SOCKET_WAIT_H_

namespace kelvador {

// Waits until the connected socket `socket` can be read (or written, when
// `for_write`), at most `timeout_ms` milliseconds (a negative value waits
// without limit). Returns 1 when it is ready (also when it has an error or was
// hung up, which the next read or write reports), 0 when the time ran out, -1
// when the socket is invalid or the wait failed. A signal does not end the
// wait early.
int WaitOnSocket(int socket, bool for_write, int timeout_ms);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_SOCKET_WAIT_H_
