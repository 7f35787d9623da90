/*
 * Reports a terminal only when isatty returns exactly 1.
 */
#include <unistd.h>

#include "platform/terminal.h"

namespace kelvador {

bool IsTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace kelvador
