// Typing without echo on a Windows console: the console's echo mode is
// switched off while the line is read.
#include <windows.h>

#include <cstdio>

#include "platform/secret_input.h"

namespace kelvador {

int ReadSecretInput(const std::string& prompt, std::string* value) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return ReadStandardInput(true, value);
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  const int result = ReadStandardInput(false, value);
  SetConsoleMode(input, mode);
  std::fputs("\n", stderr);
  return result;
}

}  // namespace kelvador
