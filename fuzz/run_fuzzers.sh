#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds, all at once, and prints per target how many inputs
# it ran and how many crashing inputs (faults, broken promises, hangs, running out of memory) it
# found, with each different first report once.
#
#   fuzz/run_fuzzers.sh SECONDS [BUILD-DIR] [TARGET...]
#
# Builds the targets with clang and libFuzzer in BUILD-DIR (default build-fuzz). A target that
# crashes is started again on what it has learnt until its time is up; the inputs that crashed
# are kept in BUILD-DIR/fuzz-runs/TARGET/artifacts, the inputs it learnt in .../corpus (the
# committed seeds in fuzz/TARGET/corpus are only read). Ends with status 1 when any target
# crashed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [BUILD-DIR] [TARGET...]" >&2
  exit 2
fi
seconds=$1
build=${2:-build-fuzz}
shift $(($# < 2 ? $# : 2))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(record options run encoder reader)

cmake -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DPIRSUT_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/pirsut_fuzz_}" >/dev/null

# One target: runs it until its time is up; writes "executions crashes" to its result file.
fuzz_one() {
  local target=$1 work="$build/fuzz-runs/$1"
  rm -rf "$work/artifacts" "$work"/round-*.log
  mkdir -p "$work/corpus" "$work/artifacts"
  local executions=0 round=0 status
  local deadline=$((SECONDS + seconds))
  while [ $SECONDS -lt $deadline ]; do
    round=$((round + 1))
    local log="$work/round-$round.log"
    status=0
    "$build/fuzz/pirsut_fuzz_$target" -max_total_time=$((deadline - SECONDS)) -timeout=20 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      "$work/corpus" "fuzz/$target/corpus" >"$log" 2>&1 || status=$?
    local ran
    ran=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    executions=$((executions + ${ran:-0}))
    if [ $status -ne 0 ]; then
      grep -m1 -E '^(broken:|==[0-9]+==ERROR|SUMMARY)' "$log" >>"$work/reports" || true
    fi
  done
  local crashes
  crashes=$(find "$work/artifacts" -type f | wc -l)
  echo "$executions $crashes" >"$work/result"
}

for target in "${targets[@]}"; do
  rm -f "$build/fuzz-runs/$target/result" "$build/fuzz-runs/$target/reports"
  fuzz_one "$target" &
done
wait

failed=0
printf '%-10s %10s %14s %8s\n' target seconds executions crashes
for target in "${targets[@]}"; do
  read -r executions crashes <"$build/fuzz-runs/$target/result"
  printf '%-10s %10d %14d %8d\n' "$target" "$seconds" "$executions" "$crashes"
  [ "$crashes" -eq 0 ] || failed=1
done
for target in "${targets[@]}"; do
  reports="$build/fuzz-runs/$target/reports"
  [ -s "$reports" ] || continue
  echo "$target: inputs in $build/fuzz-runs/$target/artifacts"
  sort -u "$reports" | sed 's/^/  /'
done
exit $failed
