#include "driver/run_sequence.h"
#include "platform/process_hardening.h"

int main(int argc, char** argv) {
  // The password read from the settings file must never reach a core file.
  kelvador::ForbidCoreDumps();
  return kelvador::RunExtraction(argc, argv);
}
