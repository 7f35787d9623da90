/*
 * Reports a console whenever _isatty returns a nonzero value.
 */
#include <io.h>

#include "platform/terminal.h"

namespace kelvador {

bool IsTerminal(int fd) { return _isatty(fd) != 0; }

}  // namespace kelvador
