#include <csignal>

#include "platform/signals.h"

namespace kelvador {

void TurnWriteSignalsIntoErrors() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace kelvador
