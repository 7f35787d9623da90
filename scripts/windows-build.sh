#!/usr/bin/env bash
# Cross-builds KELVADOR.EXE, the companions kelvador-settings.exe and
# kelvador-check.exe and the portable unit tests for 32-bit Windows into
# build-windows/bin with mingw-w64 (the CMake preset "windows"), each program
# with a version resource, and packs the programs with the README into
# build-windows/kelvador-VERSION-win32.zip; `ctest --preset windows` runs the
# tests under Wine. Installs the cross compiler and zip
# (scripts/install-deps.sh) when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v i686-w64-mingw32-g++-posix >/dev/null && [[ -d /usr/src/googletest ]] &&
  [[ -f /usr/include/nlohmann/json.hpp ]] && command -v zip >/dev/null ||
  scripts/install-deps.sh test
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$(nproc)"

# The zip: the programs and the README, flat, as they are copied onto a server.
version=$(sed -n 's/^#define KELVADOR_VERSION "\(.*\)"$/\1/p' build-windows/generated/kelvador/version.h)
zip_file=$PWD/build-windows/kelvador-$version-win32.zip
programs=(KELVADOR.EXE kelvador-settings.exe kelvador-check.exe)
for program in "${programs[@]}"; do
  resource=$(strings -el -n 3 "build-windows/bin/$program")
  grep -qx "$program" <<<"$resource" && grep -qx "$version" <<<"$resource" ||
    { echo "$program carries no version resource for $version" >&2; exit 1; }
done
rm -f "$zip_file"
(cd build-windows/bin && zip -q -X "$zip_file" "${programs[@]}")
zip -q -X -j "$zip_file" README.md
echo "built: $PWD/build-windows/bin/{$(IFS=,; echo "${programs[*]}")} and $zip_file"
