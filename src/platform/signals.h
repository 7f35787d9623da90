#ifndef KELVADOR_PLATFORM_SIGNALS_H_
#define KELVADOR_PLATFORM_SIGNALS_H_

namespace kelvador {

// Called once where the process starts: a file-size limit (SIGXFSZ) and a
// reader that closed its pipe (SIGPIPE) no longer end the process, so the
// write fails (EFBIG, EPIPE) and is reported like every write failure. Does
// nothing where the system has no such signals.
void TurnWriteSignalsIntoErrors();

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_SIGNALS_H_
