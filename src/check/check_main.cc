// kelvador-check SECTION [TERMINAL]: checks an extraction before it runs.
#include <cstdio>
#include <string>
#include <string_view>

#include "check/installation_check.h"
#include "driver/arguments.h"
#include "kelvador/version.h"

namespace {

// Printed to standard output for --help and to standard error for a command line it cannot take,
// which then exits with kCheckErrors like an installation with errors.
constexpr char kUsage[] =
    "usage: kelvador-check SECTION [TERMINAL]\n"
    "\n"
    "Checks, from kelvador's working folder, the extraction of SECTION as kelvador\n"
    "would run it for TERMINAL, without fetching a row: the files it reads, the\n"
    "settings (secrets masked), the record layout, the connect (read-only) and the\n"
    "select list as the database describes the statement without running it.\n"
    "Exit status: 0 no warning or error, 1 warnings, 2 errors (also for a wrong command\n"
    "line).\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return kelvador::kCheckClean;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("kelvador-check %s\n", KELVADOR_VERSION);
    return kelvador::kCheckClean;
  }
  // Any other first argument starting with '-' is refused, so a section name cannot begin with a
  // dash; more than two names is refused as well.
  if (argc < 2 || argc > 3 || std::string_view(argv[1]).starts_with("-")) {
    std::fputs(kUsage, stderr);
    return kelvador::kCheckErrors;
  }
  const std::string section = argv[1];
  const std::string terminal = argc == 3 ? argv[2] : "";
  // Names are checked before any file is read; an omitted terminal is passed on as empty and still
  // goes through IsSafeTerminalName.
  if (section.size() > kelvador::kMaxNameLength || terminal.size() > kelvador::kMaxNameLength ||
      !kelvador::IsSafeTerminalName(terminal)) {
    std::fputs(
        "kelvador-check: section and terminal names have at most 31 characters; a "
        "terminal name only letters, digits and _ $ # . -\n",
        stderr);
    return kelvador::kCheckErrors;
  }
  // The exit status is the worst finding, as CheckInstallation returns it.
  return kelvador::CheckInstallation(section, terminal, stdout);
}
