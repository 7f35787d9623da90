#include "driver/run_options.h"
#include "driver/run_sequence.h"

int main(int argc, char** argv) {
  return kelvador::RunExtraction(argc, argv, kelvador::ReadRunOptions());
}
