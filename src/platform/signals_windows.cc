// Windows has neither SIGPIPE nor SIGXFSZ: a failed write already returns an
// error.
#include "platform/signals.h"

namespace kelvador {

void TurnWriteSignalsIntoErrors() {}

}  // namespace kelvador
