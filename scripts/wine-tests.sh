#!/usr/bin/env bash
# The Windows build under Wine: its portable unit tests through CTest (the
# preset "windows", one Wine start per test program), then the end-to-end
# suite that runs KELVADOR.EXE and the Linux build side by side and compares
# what they print and write: messages, the settings file, the definition file
# through the real GetPrivateProfileStringA, extractions through Wine's odbc32
# and the 32-bit SQLite ODBC driver.
# scripts/install-deps.sh installs Wine and the rest. When Wine is missing or
# cannot run here, says so and exits 0 (skipped); under CI=true that fails.
# Usage: scripts/wine-tests.sh [--only arguments|settings|extraction|definition] [--keep]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

skip() {
  if [[ ${CI:-} == true ]]; then
    echo "wine tests FAILED (CI=true needs them): $*"
    exit 1
  fi
  echo "wine tests SKIPPED: $*"
  exit 0
}

for tool in wine wineserver i686-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh test)"
done
[[ -d /usr/src/googletest ]] || skip "googletest sources are not installed (scripts/install-deps.sh test)"

# Wine must work headless: no X display, its diagnostics on standard error.
unset DISPLAY WAYLAND_DISPLAY
probe=$(mktemp -d)
trap 'WINEPREFIX=$probe wineserver -k 2>/dev/null || true; rm -rf "$probe" "$probe.out"' EXIT
# The answer goes to a file: Wine's background processes would hold a pipe open.
WINEPREFIX=$probe WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  timeout 180 wine cmd /c echo wine-ok >"$probe.out" 2>/dev/null </dev/null || true
grep -q wine-ok "$probe.out" || skip "wine does not run here without a display"
WINEPREFIX=$probe wineserver -k 2>/dev/null || true

echo "== the Windows build's unit tests under Wine (build-windows)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs" >/dev/null
ctest --preset windows -j"$jobs"

echo "== KELVADOR.EXE against the Linux reference (build-windows-linux)"
cmake -S . -B build-windows-linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVADOR_TESTS=OFF >/dev/null
cmake --build build-windows-linux -j"$jobs" --target kelvador kelvador-settings kelvador-check >/dev/null

python3 tests/windows/wine_suite.py --exe build-windows/bin/KELVADOR.EXE \
  --linux-bin build-windows-linux/bin "$@"
