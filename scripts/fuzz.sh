#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each one on a
# copy of its seed corpus: every reader for a million executions, the target
# of the settings cipher (a key schedule per lookup) for a bounded time. Fails
# on any crash, leak, timeout or sanitizer report; prints the executions and
# the time per target.
#
# Usage: scripts/fuzz.sh [seconds for fuzz_settings, default 30] [target...]
#   A longer campaign: scripts/fuzz.sh 3600 fuzz_settings
#   Other targets by time instead of executions: FUZZ_RUNS=-1 scripts/fuzz.sh 600 fuzz_definition
#   Extra libFuzzer flags: FUZZ_FLAGS="-jobs=4 -workers=4" scripts/fuzz.sh 600
# Findings are kept in build-fuzz/findings/<target>/ (crash-*, leak-*, ...);
# inputs that widen coverage stay in build-fuzz/corpus/<target>/ and may be
# copied into fuzz/corpus/<target>/ to grow the committed seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
runs=${FUZZ_RUNS:-1000000}
targets=("$@")
((${#targets[@]})) ||
  targets=(fuzz_settings fuzz_setting_pairs fuzz_definition fuzz_arguments fuzz_record_builder)
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVADOR_FUZZ=ON -DKELVADOR_TESTS=OFF -DKELVADOR_BENCH=OFF \
  -DKELVADOR_WITH_POSTGRESQL=OFF -DKELVADOR_WITH_ODBC=OFF -DKELVADOR_WITH_SQLITE=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:print_stacktrace=1:symbolize=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Runs one target; its summary line goes to build-fuzz/findings/<name>.summary
# and its status is that of the target (0: no finding).
fuzz_one() {  # target
  local target=$1 name=${1#fuzz_}
  local corpus=$build/corpus/$name findings=$build/findings/$name
  local log=$build/findings/$name.log bound status=0 wall cpu done_runs
  mkdir -p "$corpus" "$findings"
  if [[ $target == fuzz_settings || $runs == -1 ]]; then
    bound=(-max_total_time="$seconds")
    echo "== $target for ${seconds}s"
  else
    bound=(-runs="$runs")
    echo "== $target for $runs executions"
  fi
  # The first folder collects new inputs; the committed seeds are only read.
  # Wall and CPU seconds go to $log.time (the CPU time tells the cost on a busy machine).
  /usr/bin/time -o "$log.time" -f '%e %U' \
    "$build/bin/$target" "$corpus" "fuzz/corpus/$name" "${bound[@]}" \
    -rss_limit_mb=2048 -timeout=10 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$findings/" ${FUZZ_FLAGS:-} >"$log" 2>&1 || status=$?
  read -r wall cpu < <(tail -1 "$log.time")
  done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if ((status != 0)) || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    tail -n 60 "$log"
    echo "$target: FAILED after ${done_runs:-?} executions (log $log, inputs in $findings)" \
      >"$log.summary"
    return 1
  fi
  echo "$target: ${done_runs:-?} executions in ${wall}s (${cpu}s of CPU), no finding" >"$log.summary"
}

# The targets run side by side, as many at a time as there are processors.
failed=()
declare -A running=()
wait_for_one() {
  local finished status=0
  wait -n -p finished "${!running[@]}" || status=$?
  ((status == 0)) || failed+=("${running[$finished]}")
  unset "running[$finished]"
}
for target in "${targets[@]}"; do
  while ((${#running[@]} >= $(nproc))); do wait_for_one; done
  fuzz_one "$target" &
  running[$!]=$target
done
while ((${#running[@]})); do wait_for_one; done
summary=()
for target in "${targets[@]}"; do
  summary+=("$(cat "$build/findings/${target#fuzz_}.log.summary")")
done

echo "== fuzzing summary"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
