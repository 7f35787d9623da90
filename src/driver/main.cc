#include "driver/run_sequence.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  kelvador::TurnWriteSignalsIntoErrors();
  return kelvador::RunExtraction(argc, argv);
}
