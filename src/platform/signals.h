#ifndef KELVADOR_PLATFORM_SIGNALS_H_
#define KELVADOR_PLATFORM_SIGNALS_H_

#include <string>

namespace kelvador {

// Remembers `path` so that the file is removed when the process is ended by
// SIGINT, SIGTERM, SIGHUP, SIGPIPE or SIGXFSZ; a signal this program did not
// leave at its default action keeps its disposition. Returns a slot for
// ForgetOnSignal, or -1 when every slot is taken (the file is then removed on
// normal endings only). Windows has no such signals: nothing is remembered.
int RemoveOnSignal(const std::string& path);

// Forgets the path of `slot` (after the file was renamed or removed); -1 is ignored.
void ForgetOnSignal(int slot);

// Makes the signals above first call `hook` (which must be safe inside a
// signal handler) with the signal number before the remembered files go, and
// catches them from now on. Does nothing on Windows.
void SetEndingSignalHook(void (*hook)(int signal_number));

// Called once where the process starts: a file-size limit (SIGXFSZ) and a
// reader that closed its pipe (SIGPIPE) no longer end the process, so the
// write fails (EFBIG, EPIPE) and is reported like every write failure. Does
// nothing where the system has no such signals.
void TurnWriteSignalsIntoErrors();

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_SIGNALS_H_
