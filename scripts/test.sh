#!/usr/bin/env bash
# Builds everything and runs every test: the include check, the normal build,
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, the
# programs that start threads under ThreadSanitizer, a bounded fuzzing
# run of every input reader, the Windows build's unit tests under Wine and the
# Wine suite that compares the two builds. Each build is a preset of
# CMakePresets.json (build folders build, build-sanitize, build-tsan,
# build-windows); the test presets carry the sanitizer options. Installs what
# is missing. With CI=true a test that lacks what it needs fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Each stage's heading, and the time the stage before it took.
stage_started=$SECONDS
stage() {  # heading
  echo "   (took $((SECONDS - stage_started)) s)"
  stage_started=$SECONDS
  echo "== $1"
}

echo "== the Debian packages the build and the tests need"
scripts/install-deps.sh test

stage "include check"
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

stage "tests"
run_preset default
stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run_preset sanitize
stage "tests under ThreadSanitizer"
run_preset tsan
stage "fuzzing every input reader, ${KELVADOR_FUZZ_SECONDS:-30} s each"
scripts/fuzz.sh "${KELVADOR_FUZZ_SECONDS:-30}"
stage "the Windows build: unit tests under Wine, then the builds compared"
scripts/wine-tests.sh
stage "the Debian package"
scripts/package-test.sh  # the Debian package: built from a copy, checked, installed, run, removed
echo "   (took $((SECONDS - stage_started)) s; the whole run $SECONDS s)"
