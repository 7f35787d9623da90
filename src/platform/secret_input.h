#ifndef KELVADOR_PLATFORM_SECRET_INPUT_H_
#define KELVADOR_PLATFORM_SECRET_INPUT_H_

#include <string>

namespace kelvador {

// Reads a value from standard input. On a terminal: one line, typed without
// echo, after `prompt` on standard error. Otherwise: everything up to the end of
// the input. One trailing line end is dropped. Returns 0, or -1 on a read error.
int ReadSecretInput(const std::string& prompt, std::string* value);

// Reads standard input to its end (`whole`) or to the end of the first line,
// dropping one trailing line end. Returns 0, or -1 on a read error. Both
// platforms' ReadSecretInput read through it.
int ReadStandardInput(bool whole, std::string* value);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_SECRET_INPUT_H_
