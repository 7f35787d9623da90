#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "platform/process_hardening.h"

namespace kelvador {

int ForbidCoreDumps() {
  int result = 0;
  const rlimit no_core{0, 0};
  if (setrlimit(RLIMIT_CORE, &no_core) != 0) result = -1;
#if defined(__linux__)
  // Also covers a core_pattern that pipes to a program, which the resource
  // limit does not stop, and ptrace and /proc/PID/mem for the same user.
  if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) result = -1;
#endif
  return result;
}

}  // namespace kelvador
