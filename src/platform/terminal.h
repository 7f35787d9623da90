#ifndef KELVADOR_PLATFORM_TERMINAL_H_
#define KELVADOR_PLATFORM_TERMINAL_H_

namespace kelvador {

// The descriptor of the process's standard error.
inline constexpr int kStandardErrorFd = 2;

// True when `fd` is a terminal (on Windows, a console), where a person may be
// watching; false for files, pipes and devices such as /dev/null.
bool IsTerminal(int fd);

}  // namespace kelvador

#endif  // KELVADOR_PLATFORM_TERMINAL_H_
