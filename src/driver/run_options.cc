/*
 * Fills RunOptions from the environment; an unset KELVADOR_STATUS_FILE leaves the path empty, and
 * only the exact value "1" turns exit_on_error on.
 */
#include "driver/run_options.h"

#include <cstdlib>
#include <string_view>

namespace kelvador {

RunOptions ReadRunOptions() {
  RunOptions options;
  if (const char* path = std::getenv("KELVADOR_STATUS_FILE")) options.status_file = path;
  const char* strict = std::getenv("KELVADOR_EXIT_ON_ERROR");
  options.exit_on_error = strict != nullptr && std::string_view(strict) == "1";
  return options;
}

}  // namespace kelvador
