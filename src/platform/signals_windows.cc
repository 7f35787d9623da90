// Windows ends a process without the signals that POSIX systems send, so there
// is nothing to catch: a download file's temporary left by a killed run is
// removed by the next run writing into that folder (RemoveAbandonedTempFiles).
// Neither SIGPIPE nor SIGXFSZ exists there: a failed write already returns an
// error.
#include "platform/signals.h"

namespace kelvador {

int RemoveOnSignal(const std::string&) { return -1; }

void ForgetOnSignal(int) {}

void SetEndingSignalHook(void (*)(int)) {}
void TurnWriteSignalsIntoErrors() {}

}  // namespace kelvador
