#include <windows.h>

#include "platform/process_hardening.h"

namespace kelvador {

// Windows writes a dump of a crashed program only through Windows Error
// Reporting; the error box that offers it is switched off, and a site that
// collects dumps (LocalDumps) does so for every program by its own choice.
int ForbidCoreDumps() {
  SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
  return 0;
}

}  // namespace kelvador
