#include "platform/process_hardening.h"
#include "settings/settings_tool.h"

int main(int argc, char** argv) {
  // A password being set must never reach a core file.
  kelvador::ForbidCoreDumps();
  return kelvador::RunSettingsTool(argc, argv);
}
