#!/usr/bin/env bash
# The keyboard alone in a real window under Xvfb, driven by xdotool keys (no
# pointer events): the morning's harbour map, where the arrows move the
# pointer from marker to marker and Return walks there, and the save list,
# where Down, Page Down, End and Home move the selection. The game is
# brought to the morning headless first, by the keyboard demo's own events
# and a quick save (Q); the window continues from it with --load 99.
# Screenshots of each step must differ from the one before (the marker or
# row lit moves); KV_SHOT_DIR keeps them for looking at.
#
# Usage: real_window_keys.sh KVENGINE DEMO_DIR EVENTS
# Exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool or ImageMagick).
set -euo pipefail

engine=${1:?usage: real_window_keys.sh KVENGINE DEMO_DIR EVENTS}
demo=${2:?usage: real_window_keys.sh KVENGINE DEMO_DIR EVENTS}
events=${3:?usage: real_window_keys.sh KVENGINE DEMO_DIR EVENTS}

test_name=real_window_keys
source "$(dirname "${BASH_SOURCE[0]}")/real_window_support.sh"
shot_dir=${KV_SHOT_DIR:-$work/shots}
mkdir -p "$shot_dir"

# Headless, the keyboard demo up to the morning's pages before the map,
# then a quick save there.
awk '/^[0-9]/ && $1 >= 121000 { exit } { print }' "$events" >"$work/morning.events"
echo "121200 key Q" >>"$work/morning.events"
"$engine" "$demo" --headless --run-ms 121500 --events "$work/morning.events" --config-dir "$work/config" \
  --save-dir "$work/save" >"$work/headless.log" 2>&1 || fail "the headless run failed: $(tail -n 5 "$work/headless.log")"
[[ -s $work/save/save99.dat ]] || fail "the headless run made no quick save"

start_xvfb 1280x1024x24
XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy \
  "$engine" "$demo" --config-dir "$work/config" --save-dir "$work/save" --load 99 --trace >"$work/engine.log" 2>&1 &
engine_pid=$!
wait_for 90 find_window || fail "no engine window appeared within 90 s"
geometry

reached() { grep -q -E "^$1:[0-9]+ \[[0-9]+\]: $2\$" "$work/engine.log"; }
wait_to_reach() { wait_for 60 reached "$1" "$2" || fail "the game did not reach \"$2\" in $1 within 60 s"; }
keys() {
  xdotool windowfocus "$window" key "$@"
  sleep "${pause:-0.6}"
}
# The stage (800 x 600 under the 24-pixel toolbar strip) as it shows now.
shot() {
  sleep 0.4
  import -window root "$work/root.png" 2>/dev/null || fail "no screenshot"
  convert "$work/root.png" -crop "800x600+$X+$((Y + 24))" +repage "$shot_dir/$1.png" ||
    fail "the screenshot could not be cut"
}
differ() {
  local pixels
  pixels=$(compare -metric AE "$shot_dir/$1.png" "$shot_dir/$2.png" null: 2>&1 || true)
  [[ ${pixels%% *} =~ ^[0-9.e+]+$ ]] && [[ ${pixels%% *} != 0 ]] ||
    fail "$2 looks as $1 did ($pixels pixels differ): the keys moved nothing"
}

sleep 2
for _ in 1 2 3 4 5 6 7 8; do
  reached morning '\*map harbour' && break
  keys Return
done
wait_to_reach morning '\*map harbour'
sleep 2.5
shot map_0
keys Up
shot map_1_up
differ map_0 map_1_up
keys Up
shot map_2_up
differ map_1_up map_2_up
keys Down
shot map_3_down
differ map_2_up map_3_down
keys Tab
shot map_4_tab
differ map_3_down map_4_tab
keys Return   # walks to the marker chosen
sleep 1
engine_running || fail "the engine ended on the map"

# The save list (S) over the page the walk shows.
sleep 1.5
keys s
sleep 1.5
shot save_0
keys Down
shot save_1_down
differ save_0 save_1_down
keys Next
shot save_2_pagedown
differ save_1_down save_2_pagedown
keys End
shot save_3_end
differ save_2_pagedown save_3_end
keys Home
shot save_4_home
differ save_3_end save_4_home
keys Escape
sleep 1
engine_running || fail "the engine ended in the save list"
kill -TERM "$engine_pid"
wait "$engine_pid" || fail "the engine ended with exit code $?"
engine_pid=""
echo "$test_name: passed (screenshots in $shot_dir)"
