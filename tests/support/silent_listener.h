#ifndef KELVADOR_TESTS_SUPPORT_SILENT_LISTENER_H_
#define KELVADOR_TESTS_SUPPORT_SILENT_LISTENER_H_

namespace kelvador::testing {

// A TCP listener on 127.0.0.1 at a free port that completes every connect
// (the kernel does, into its queue) and never sends a byte: a server that
// hangs right after the connect. Closed when it goes.
class SilentListener {
 public:
  SilentListener();  // records a test failure when no socket can be set up
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int port() const { return port_; }  // 0 when setting up failed

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace kelvador::testing

#endif  // KELVADOR_TESTS_SUPPORT_SILENT_LISTENER_H_
