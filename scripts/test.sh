#!/usr/bin/env bash
# Builds everything and runs every test: the include check, the normal build,
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer and again
# under ThreadSanitizer (the sorting and writing threads), a bounded fuzzing
# run of every input reader, the Windows build's unit tests under Wine and the
# Wine suite that compares the two builds. Each build is a preset of
# CMakePresets.json (build folders build, build-sanitize, build-tsan,
# build-windows); the test presets carry the sanitizer options. Installs what
# is missing. With CI=true a test that lacks what it needs fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh test

echo "== include check"
python3 scripts/check-includes.py

# The database servers the tests talk to, stopped again however the run ends.
source scripts/test-servers.sh
trap stop_test_servers EXIT
start_test_servers

run_preset() {  # preset
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j"$jobs"
  ctest --preset "$1" -j"$jobs"
}

echo "== tests"
run_preset default
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run_preset sanitize
echo "== tests under ThreadSanitizer"
run_preset tsan
echo "== fuzzing every input reader, ${KELVADOR_FUZZ_SECONDS:-30} s each"
scripts/fuzz.sh "${KELVADOR_FUZZ_SECONDS:-30}"
echo "== the Windows build: unit tests under Wine, then the builds compared"
scripts/wine-tests.sh
echo "== the Debian package"
scripts/package-test.sh  # the Debian package: built from a copy, checked, installed, run, removed
