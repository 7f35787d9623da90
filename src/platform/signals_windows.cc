// Windows ends a process without the signals that POSIX systems send, so there
// is nothing to catch: a download file's temporary left by a killed run is
// removed by the next run writing into that folder (RemoveAbandonedTempFiles).
#include "platform/signals.h"

namespace kelvador {

int RemoveOnSignal(const std::string&) { return -1; }

void ForgetOnSignal(int) {}

void SetEndingSignalHook(void (*)(int)) {}

}  // namespace kelvador
