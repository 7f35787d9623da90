// Typing without echo on a POSIX terminal: the terminal's ECHO flag is
// cleared while the line is read.
#include <cstdio>

#include <termios.h>
#include <unistd.h>

#include "platform/secret_input.h"

namespace kelvador {

int ReadSecretInput(const std::string& prompt, std::string* value) {
  termios saved;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) {
    return ReadStandardInput(true, value);
  }
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  termios silent = saved;
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  const int result = ReadStandardInput(false, value);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  std::fputs("\n", stderr);
  return result;
}

}  // namespace kelvador
