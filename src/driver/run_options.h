#ifndef KELVADOR_DRIVER_RUN_OPTIONS_H_
#define KELVADOR_DRIVER_RUN_OPTIONS_H_

#include <string>

namespace kelvador {

// Exit statuses of KELVADOR_EXIT_ON_ERROR=1, by the first stage that failed.
inline constexpr int kExitConnectFailed = 10;
inline constexpr int kExitOpenFailed = 11;
inline constexpr int kExitFetchFailed = 12;
inline constexpr int kExitWriteFailed = 13;

// What the environment asks of a run, read once when the program starts.
struct RunOptions {
  std::string status_file;     // KELVADOR_STATUS_FILE: where the outcome goes; empty: nowhere
  bool exit_on_error = false;  // KELVADOR_EXIT_ON_ERROR=1: failures end with 10 to 13
};

// Reads KELVADOR_STATUS_FILE and KELVADOR_EXIT_ON_ERROR from the environment.
RunOptions ReadRunOptions();

}  // namespace kelvador

#endif  // KELVADOR_DRIVER_RUN_OPTIONS_H_
