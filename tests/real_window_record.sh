#!/usr/bin/env bash
# A session of the demo in a real window under Xvfb, driven by xdotool (the
# title's choice by the keyboard and a click, pages by clicks, the name
# entry by typing, a held Ctrl skip, the page history by the wheel),
# recorded with --record and ended by SIGTERM, replays headless from the
# recording alone (other settings and save folders) to a state dump
# identical to the window's. The pauses between the inputs are the
# session's own pace and are recorded with it; where an input needs the game
# to have reached a point (the title's choice, the name entry), the test waits
# for the engine's trace of that script line first, so a slow machine plays
# the same session, only later.
#
# Usage: real_window_record.sh KVENGINE DEMO_DIR
# Exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool or ImageMagick).
set -euo pipefail

engine=${1:?usage: real_window_record.sh KVENGINE DEMO_DIR}
demo=${2:?usage: real_window_record.sh KVENGINE DEMO_DIR}

test_name=real_window_record
source "$(dirname "${BASH_SOURCE[0]}")/real_window_support.sh"

start_xvfb 1280x1024x24

XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy \
  "$engine" "$demo" --config-dir "$work/config" --save-dir "$work/save-window" \
  --record "$work/session.events" --dump-state "$work/window.json" --trace >"$work/engine.log" 2>&1 &
engine_pid=$!
wait_for 90 find_window || fail "no engine window appeared within 90 s"

# The trace has a line "script:line [offset]: text" for each script line
# as the engine reads it; a command line is read just before it runs.
reached() { grep -q -E "^$1:[0-9]+ \[[0-9]+\]: $2\$" "$work/engine.log"; }
wait_to_reach() { wait_for 60 reached "$1" "$2" || fail "the game did not reach \"$2\" in $1 within 60 s"; }

# Stage coordinates: the stage lies under the 24-pixel toolbar strip.
click() {
  xdotool mousemove --window "$window" "$1" $(($2 + 24)) click 1
  sleep "${3:-0.35}"
}
keys() {
  xdotool windowfocus "$window" key "$@"
  sleep 0.35
}

wait_to_reach stitle '\*select'   # the title's choice
sleep 1
keys Up                  # the pointer onto an option, then a click on "Start"
sleep 1.5
click 400 130
sleep 1
for _ in $(seq 16); do click 400 200; done
wait_to_reach prologue '\*setname'   # the name entry: typing, rubbed out again, then OK
sleep 1
xdotool windowfocus "$window" type "x#"
sleep 0.3
xdotool windowfocus "$window" key BackSpace BackSpace
sleep 0.3
keys Return
wait_to_reach prologue '\*win_open'   # the name entry closed
sleep 1
for _ in $(seq 6); do click 400 200; done
xdotool windowfocus "$window" keydown ctrl
sleep 1.2
xdotool windowfocus "$window" keyup ctrl
sleep 0.5
xdotool mousemove --window "$window" 400 224 click 4   # the wheel: the page history
sleep 0.5
keys Right
for _ in $(seq 4); do click 300 150 0.25; done
sleep 1

engine_running || fail "the engine ended during the session"
kill -TERM "$engine_pid"
wait "$engine_pid" || fail "the engine ended with exit code $?"
engine_pid=""
[[ -s $work/window.json ]] || fail "the window run wrote no state dump"
grep -q '^#! end ' "$work/session.events" || fail "the recording has no end: $(tail -n 3 "$work/session.events")"

"$engine" "$demo" --headless --events "$work/session.events" --config-dir "$work/config-replay" \
  --save-dir "$work/save-replay" --dump-state "$work/replay.json" >"$work/replay.log" 2>&1 ||
  fail "the replay failed: $(tail -n 5 "$work/replay.log")"

if ! cmp -s "$work/window.json" "$work/replay.json"; then
  python3 - "$work/window.json" "$work/replay.json" >&2 <<'PY' || true
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:3])
for k in sorted(set(a) | set(b)):
    if a.get(k) != b.get(k):
        print(f"{k}: window {json.dumps(a.get(k), ensure_ascii=False)[:300]}")
        print(f"{' ' * len(k)}  replay {json.dumps(b.get(k), ensure_ascii=False)[:300]}")
PY
  echo "--- recording (tail) ---" >&2
  tail -n 20 "$work/session.events" >&2
  fail "the replay's state differs from the window's"
fi
# The session went somewhere: past the title and the name entry, with the
# typed characters in the recording.
grep -q '"scriptName":"stitle"' "$work/replay.json" && fail "the session never left the title"
grep -q '"strings":\["如月","葵"' "$work/replay.json" || fail "the names are not in the state: $(head -c 600 "$work/replay.json")"
grep -q '^[0-9]* char U+0023$' "$work/session.events" || fail "the typed characters are not in the recording"
echo "$test_name: passed ($(grep -c -v '^#' "$work/session.events") events recorded)"
