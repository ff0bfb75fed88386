#!/usr/bin/env bash
# Plays the demo headless for a long stretch of virtual time with random
# input: clicks and right clicks all over the stage, the keys players use
# (Return, Space, Ctrl held and let go, W, Backspace, the arrows, Tab, Q to
# quick-save), the wheel both ways, and close requests answered both ways.
# The run is cut into one-minute segments; most start by loading the quick
# save the one before made (Q is among the keys), every fourth starts the
# game afresh (random play reaches the demo's end within minutes), so saving
# and loading are exercised all along.
#
# Meant for the sanitizer build (make test SANITIZE=address,undefined): a
# memory error or a leak makes the segment fail. Prints one line per segment
# with its peak resident memory, so growth shows.
#
# Usage: scripts/soak.sh [ENGINE] [GAME_DIR] [MINUTES] [SEED]
#   defaults: build-sanitize/kvengine, build-sanitize/demo, 60, 1
# Exit code: 0 when every segment ended cleanly.
set -euo pipefail

engine=${1:-build-sanitize/kvengine}
game=${2:-build-sanitize/demo}
minutes=${3:-60}
seed=${4:-1}
# SOAK_SEGMENT_SECONDS=3600 plays the whole run in one process instead.
segment_ms=$((${SOAK_SEGMENT_SECONDS:-60} * 1000))

[[ -x $engine ]] || { echo "soak: no engine at $engine" >&2; exit 2; }
[[ -f $game/kv_data.kvl ]] || { echo "soak: no game in $game" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/save"

# One segment's input: an event every 40 to 400 ms of virtual time.
make_events() {
  local segment_seed=$1
  awk -v seed="$segment_seed" -v length_ms="$segment_ms" 'BEGIN {
    srand(seed)
    keys[0] = "Return"; keys[1] = "Space"; keys[2] = "W"; keys[3] = "Backspace"; keys[4] = "Left"
    keys[5] = "Right"; keys[6] = "Up"; keys[7] = "Down"; keys[8] = "Tab"; keys[9] = "Q"; keys[10] = "Z"
    keys[11] = "Escape"; keys[12] = "V"; keys[13] = "X"
    ctrl = 0
    for (t = 100; t < length_ms - 1000; t += 40 + int(rand() * 360)) {
      r = rand()
      x = int(rand() * 800); y = int(rand() * 600)
      if (r < 0.45) print t, "click", x, y
      else if (r < 0.52) print t, "rclick", x, y
      else if (r < 0.60) print t, "move", x, y
      else if (r < 0.68) print t, "wheel", (rand() < 0.5 ? 120 : -120)
      else if (r < 0.93) print t, "key", keys[int(rand() * 14)]
      else if (r < 0.97) { print t, (ctrl ? "keyup" : "keydown"), "Ctrl"; ctrl = !ctrl }
      else if (r < 0.985) { print t, "close"; print t, "dialog", "cancel" }
      else print t, "char", "c"
    }
    if (ctrl) print length_ms - 500, "keyup", "Ctrl"
  }' >"$work/events.txt"
}

segments=$(((minutes * 60 * 1000 + segment_ms - 1) / segment_ms))
status=0
printf '%-8s %-10s %-8s %-12s %-22s %s\n' segment virtual_s wall_s peak_rss_kb 'ended at' result
for ((i = 0; i < segments; ++i)); do
  make_events $((seed * 1000 + i))
  load=()
  [[ $((i % 4)) -ne 0 && -f $work/save/save99.dat ]] && load=(--load 99)
  start=$(date +%s)
  result=ok
  if ! /usr/bin/time -f '%M' -o "$work/rss" \
    "$engine" "$game" --headless --seed $((seed + i)) --run-ms "$segment_ms" --events "$work/events.txt" \
    --config-dir "$work/config" --save-dir "$work/save" "${load[@]}" --dump-state "$work/state.json" \
    >"$work/out.log" 2>&1; then
    result="FAILED (see below)"
    status=1
  fi
  # Where the game had got to: the script and the read position.
  where=$(grep -o '"\(scriptName\|readPos\)": *[^,]*' "$work/state.json" 2>/dev/null | sed 's/.*: *//; s/"//g' | paste -sd: -)
  printf '%-8s %-10s %-8s %-12s %-22s %s\n' "$i" $((segment_ms / 1000)) $(($(date +%s) - start)) \
    "$(tail -n 1 "$work/rss")" "${where:-?}" "$result"
  if [[ $status -ne 0 ]]; then
    tail -n 40 "$work/out.log" >&2
    break
  fi
done
exit $status
