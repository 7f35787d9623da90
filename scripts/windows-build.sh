#!/usr/bin/env bash
# Cross-builds KELVADOR.EXE, the companion kelvador-settings.exe and the
# portable unit tests for 32-bit Windows into build-windows/bin with mingw-w64
# (the CMake preset "windows"); `ctest --preset windows` runs the tests under
# Wine. Installs the cross compiler (scripts/install-deps.sh) when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v i686-w64-mingw32-g++-posix >/dev/null && [[ -d /usr/src/googletest ]] ||
  scripts/install-deps.sh test
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$(nproc)"
echo "built: $PWD/build-windows/bin/KELVADOR.EXE and kelvador-settings.exe"
