#!/usr/bin/env bash
# Runs every fuzz target (built by `make fuzz` into build-fuzz/) for a number
# of executions each, starting from its seed corpus, and prints a table of
# runs, time, executions per second and the outcome.
#
#   scripts/fuzz-campaign.sh [RUNS] [TARGET...]     RUNS defaults to 1000000
#
# JOBS targets run side by side (default 1). Each target works on a copy of
# its corpus under WORK (default /dev/shm/kvfuzz-campaign when /dev/shm
# exists): the targets that go through files (archives, settings, saved games)
# write them to TMPDIR, set to that same tmpfs so a run costs no disk
# write-back. New inputs stay in WORK; copy the small ones worth keeping
# into fuzz/corpus/ by hand. Leaks are reported, except those of outside
# libraries listed in fuzz/lsan.supp.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-fuzz}
RUNS=${1:-1000000}
shift || true
JOBS=${JOBS:-1}
if [ -z "${WORK:-}" ]; then
  if [ -d /dev/shm ]; then WORK=/dev/shm/kvfuzz-campaign; else WORK=/tmp/kvfuzz-campaign; fi
fi
mkdir -p "$WORK/tmp"
export TMPDIR="$WORK/tmp"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

run_one() {
  local target=$1 corpus="$WORK/$1" log="$WORK/$1.log"
  mkdir -p "$corpus"
  cp -n "fuzz/corpus/$target/"* "$corpus/" 2>/dev/null
  local start=$SECONDS outcome
  if "$BUILD/$target" -runs="$RUNS" -print_final_stats=1 -artifact_prefix="$WORK/$target-" \
      "$corpus" > "$log" 2>&1; then
    outcome=ok
  else
    outcome="FINDING (see $log)"
  fi
  local runs rate
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")
  printf '%-22s %10s runs %8d s %8s/s  %s\n' "$target" "${runs:-?}" "$((SECONDS - start))" \
    "${rate:-?}" "$outcome"
}

status=0
running=0
for target in "${targets[@]}"; do
  if [ ! -x "$BUILD/$target" ]; then
    echo "$target: not built ($BUILD/$target); run make fuzz" >&2
    status=1
    continue
  fi
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
wait
grep -l "ERROR:\|==ERROR\|deadly signal\|Test unit written" "$WORK"/*.log > /dev/null 2>&1 && status=1
exit $status
