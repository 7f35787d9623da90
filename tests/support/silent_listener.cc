/*
 * Opens a loopback listening socket bound to port 0 so that the kernel picks a free port, then
 * reads the chosen port back with getsockname.
 */
#include "support/silent_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvador::testing {

SilentListener::SilentListener() {
  socket_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // any free port
  socklen_t length = sizeof address;
  // With a backlog of 16, that many connects can complete without any accept. If any step fails,
  // the test is marked failed and port_ stays 0, and a socket that was already opened is still
  // closed by the destructor.
  if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(socket_, 16) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "cannot set up a listener on 127.0.0.1";
    return;
  }
  port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
  if (socket_ >= 0) close(socket_);
}

}  // namespace kelvador::testing
