#ifndef KELVADOR_PLATFORM_PROCESS_HARDENING_H_
#define KELVADOR_PLATFORM_PROCESS_HARDENING_H_

namespace kelvador {

// Keeps the memory of this process, which holds the database password, out of
// core dumps and out of reach of other processes of the same user: no core
// file is written, and on Linux the process is not dumpable, so its /proc
// files belong to root and only a process allowed to trace any process can
// read its memory. Call first thing in main. Returns 0, or -1 when the system
// refused (the run goes on).
int ForbidCoreDumps();

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_PROCESS_HARDENING_H_
