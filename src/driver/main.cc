#include "driver/run_sequence.h"
#include "platform/heap.h"
#include "platform/process_hardening.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  // The password read from the settings file must never reach a core file.
  kelvador::ForbidCoreDumps();
  // A closed pipe or a file-size limit makes a write fail instead of ending
  // the process, so that it is reported and an append is cut back.
  kelvador::TurnWriteSignalsIntoErrors();
  // A database client delivers rows in blocks, each made of many small
  // allocations that are freed whole before the next block arrives. Without
  // this, glibc would hand the top of its heap back to the system after each
  // block and take it again for the next: thousands of system calls per
  // million rows.
  kelvador::KeepFreedHeap(std::size_t{64} << 20);
  return kelvador::RunExtraction(argc, argv);
}
