#!/usr/bin/env bash
# Runs kvengine with the real SDL backend in an X server of its own (Xvfb)
# and checks it the way a player would see it:
#   - the window opens with an 800 x 624 client area: the toolbar strip in
#     its grey above the 800 x 600 stage, where a game of its own shows a
#     pure green background;
#   - a click on the stage and the "z" key each end a click wait, and the
#     next background shows;
#   - resized, strip and stage are scaled together, centred, bars in black;
#   - in a choice the Down key puts the pointer on the last option's row,
#     through the scaled layout;
#   - a close request (WM_DELETE_WINDOW, as a window manager's close button
#     sends it) brings up the "End game?" dialog inside the game window: the
#     stage dims and the panel shows in the middle, its caption the game's
#     Japanese title; Escape (Cancel) keeps the game running, a second request
#     answered with Return (OK) ends it with exit code 0;
#   - kill -TERM ends a running game with exit code 0, without asking, and
#     so it does while the "End game?" dialog is up (the time it took is
#     printed; the check waits generously, so a loaded machine does not fail
#     it).
# The X server has no font files at all (an empty font path: only the
# server's compiled-in "fixed" and "cursor" remain), as on a fresh machine.
# There is no window manager either; SEND_CLOSE sends its close request.
# The screenshot of the dialog is kept as real_window_end_game.png in the
# current directory (or $KV_SHOT_DIR).
# KV_RENDERER (software or accelerated) picks the renderer as it does for
# players; unset, the engine chooses, and under Xvfb, whose OpenGL is a
# software rasteriser, it must choose the software renderer.
#
# Usage: real_window.sh KVENGINE KVTOOL SEND_CLOSE
# Exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool or ImageMagick).
set -euo pipefail

engine=${1:?usage: real_window.sh KVENGINE KVTOOL}
kvtool=${2:?usage: real_window.sh KVENGINE KVTOOL SEND_CLOSE}
send_close=${3:?usage: real_window.sh KVENGINE KVTOOL SEND_CLOSE}
shot_dir=${KV_SHOT_DIR:-$PWD}

test_name=real_window
source "$(dirname "${BASH_SOURCE[0]}")/real_window_support.sh"
[[ -x $engine ]] || fail "no engine binary at $engine"
[[ -x $kvtool ]] || fail "no kvtool binary at $kvtool"
[[ -x $send_close ]] || fail "no close-request helper at $send_close"

# --- The game: a green stage that waits for a click, then a blue one that
# waits for a key, then green again with a choice of three options (no plate
# pictures: nothing of it shows but the labels, drawn below y = 159).
mkdir -p "$work/src/scripts"
# The title (the dialog's caption) is Japanese: "window test".
printf 'TITLE:ウィンドウ試験\n' >"$work/src/scripts/_config.txt"
printf '*gra S0g0\n\\\n*gra S00g\n\\\n*gra S0g0\n*select\n{a\n{b\n{c\n}\n' >"$work/src/scripts/main.txt"
"$kvtool" build "$work/src" "$work/game" >/dev/null || fail "kvtool could not build the test game"

start_xvfb 1024x768x24
echo "real_window: X server without core fonts ($(xlsfonts 2>/dev/null | wc -l) built-in names only)"

# --- Start the engine.
start_engine

# --- The renderer: the one asked for, else the software one (Xvfb's OpenGL
# is drawn in software).
expected_renderer=${KV_RENDERER:-software}
renderer=$(grep -m 1 -o '^sdl: [a-z]* renderer.*' "$work/engine.log" || true)
# A machine without any OpenGL falls back to the software renderer, and says so.
if [[ $expected_renderer == accelerated ]] && grep -q '^sdl: no accelerated renderer' "$work/engine.log"; then
  echo "real_window: no OpenGL here: $(grep -m 1 '^sdl: no accelerated renderer' "$work/engine.log")"
  expected_renderer=software
fi
[[ $renderer == "sdl: $expected_renderer renderer"* ]] ||
  fail "expected the $expected_renderer renderer (KV_RENDERER=${KV_RENDERER:-}), the engine says: ${renderer:-nothing}"
echo "real_window: ${renderer#sdl: }"

# Compares screen pixels with expected colours: TOLERANCE per channel, then
# pairs of "x,y" (relative to the window) and RRGGBB. True when all match;
# otherwise $mismatches lists the differences.
pixels_within() {
  local tolerance=$1
  shift
  import -window root "$work/shot.png" 2>/dev/null || return 1
  local format="" expected=()
  while (($#)); do
    format+="%[hex:p{$((X + ${1%,*})),$((Y + ${1#*,}))}] "
    expected+=("$1=$2")
    shift 2
  done
  local actual
  read -r -a actual < <(convert "$work/shot.png" -depth 8 -format "$format" info:)
  mismatches=""
  local i got want c d
  for i in "${!expected[@]}"; do
    got=${actual[$i]:-nothing}
    want=${expected[$i]#*=}
    if [[ ! $got =~ ^[0-9A-Fa-f]{6}$ ]]; then
      mismatches+=" at (${expected[$i]%=*}) $got, not $want;"
      continue
    fi
    for c in 0 2 4; do
      d=$((16#${got:c:2} - 16#${want:c:2}))
      if ((d > tolerance || d < -tolerance)); then
        mismatches+=" at (${expected[$i]%=*}) $got, not $want;"
        break
      fi
    done
  done
  [[ -z $mismatches ]]
}
pixels_match() { pixels_within 0 "$@"; }
# The renderer's blending may round differently: 8 per channel either way.
pixels_near() { pixels_within 8 "$@"; }

strip=D4D0C8
black=000000
green=00FF00

# --- The window as it opens.
geometry
[[ $WIDTH == 800 && $HEIGHT == 624 ]] || fail "client area is ${WIDTH}x$HEIGHT, expected 800x624"
# The engine may still be painting its first frame: wait for it.
check_opened() {
  pixels_match 0,0 $strip 400,12 $strip 799,20 $strip \
    0,24 $green 400,324 $green 799,623 $green 10,600 $green 790,30 $green
}
wait_for 30 check_opened || fail "window contents wrong:$mismatches"
echo "real_window: window 800x624 with the toolbar strip over the game's green stage"

# --- Input: a click ends the first wait, the "z" key (a click from the
# keyboard) the second.
blue=0000FF
xdotool mousemove --window "$window" 400 300 click 1
check_blue() { pixels_match 400,100 $blue 10,600 $blue; }
wait_for 30 check_blue || fail "a click on the stage did not end the wait:$mismatches"
xdotool windowfocus "$window" key z
check_green() { pixels_match 400,100 $green 10,600 $green; }
wait_for 30 check_green || fail "the z key did not end the wait:$mismatches"
echo "real_window: a click and the z key each ended a click wait"

# --- Resized to 1000 x 700 the 800 x 624 layout is scaled by 700/624 to
# 897 x 700 and centred: 51 px bars left and right, a strip 27 px tall.
xdotool windowmove "$window" 0 0 windowsize "$window" 1000 700
check_scaled() {
  geometry
  [[ $WIDTH == 1000 && $HEIGHT == 700 ]] || return 1
  pixels_match 49,13 $black 52,13 $strip 946,13 $strip 949,13 $black 500,2 $strip 500,24 $strip 500,29 $green \
    500,699 $green 49,400 $black 949,400 $black
}
wait_for 30 check_scaled || fail "resized window (${WIDTH}x$HEIGHT) not scaled as expected:$mismatches"
echo "real_window: resized window letterboxed and scaled"

# --- Down in a choice moves the pointer to the last row: stage (393, 290)
# (the rows start at y = 234 - 25 * 3, the pointer goes 31 below the last
# one's top, 7 left of a plate's right edge), which the scaled layout puts at
# window (51 + 787 * 897 / 1600, 27 + 581 * 673 / 1200) = (492, 352).
xdotool windowfocus "$window" key Down
px="" py=""
pointer_on_last_row() {
  geometry
  local wx=$X wy=$Y
  eval "$(xdotool getmouselocation --shell)"
  px=$((X - wx)) py=$((Y - wy))
  geometry
  (((px - 492) * (px - 492) <= 1 && (py - 352) * (py - 352) <= 1))
}
wait_for 30 pointer_on_last_row || fail "Down in a choice put the pointer at ($px, $py), not (492, 352)"
echo "real_window: Down in a choice moved the pointer onto the last option"

# --- Close requests: the "End game?" dialog is drawn in the game window. The
# stage (green at the window's lower left) dims to 100/256 of its light; the
# panel, 340 x 170 for this text, stands in the middle of the stage, its dark
# slate over the dimmed green.
dimmed_green=006300
panel=20282E
dialog_shown() { pixels_near 10,600 $dimmed_green 790,30 $dimmed_green 240,324 $panel 560,324 $panel; }
dialog_gone() { pixels_match 10,600 $green 790,30 $green 400,500 $green; }
request_close() {
  engine_running || fail "the engine is gone before the close request"
  "$send_close" "$window" || fail "could not send the close request"
  wait_for 30 dialog_shown || {
    engine_running || fail "the engine exited on a close request without asking"
    fail "no \"End game?\" dialog in the window within 30 s of the close request:$mismatches"
  }
}

# Back to the window's natural size, so stage pixels are window pixels.
xdotool windowsize "$window" 800 624
check_natural() { geometry && [[ $WIDTH == 800 && $HEIGHT == 624 ]] && pixels_match 10,600 $green; }
wait_for 30 check_natural || fail "the window did not return to 800x624"

request_close
convert "$work/shot.png" -crop "800x624+$X+$Y" +repage "$shot_dir/real_window_end_game.png" 2>/dev/null || true
echo "real_window: the close request showed the dialog in the window (screenshot: $shot_dir/real_window_end_game.png)"
xdotool windowfocus "$window" key Escape
wait_for 30 dialog_gone || fail "Escape did not take the dialog away:$mismatches"
sleep 1  # time for a wrongly taken request to end the engine
engine_running || fail "the engine exited although the close request was cancelled"
echo "real_window: close request cancelled with Escape, engine still running"

request_close
xdotool windowfocus "$window" key Return
engine_exited() { ! engine_running; }
wait_for 30 engine_exited || fail "the engine did not exit within 30 s of answering OK"
status=0
wait "$engine_pid" || status=$?
engine_pid=""
((status == 0)) || fail "the engine exited with status $status after OK"
echo "real_window: close request confirmed with Return, engine exited with 0"

# --- kill -TERM: the engine ends at once, without asking, with exit code 0;
# also while the dialog is up.
now_ms() { echo $(($(date +%s%N) / 1000000)); }
terminate() {
  local what=$1 start status=0
  start=$(now_ms)
  kill -TERM "$engine_pid"
  wait_for 30 engine_exited || fail "kill -TERM did not end the engine within 30 s ($what)"
  local took=$(($(now_ms) - start))
  wait "$engine_pid" || status=$?
  engine_pid=""
  ((status == 0)) || fail "the engine exited with status $status on kill -TERM ($what)"
  echo "real_window: kill -TERM ended the engine with 0 in $took ms ($what)"
}
start_engine
wait_for 30 check_opened || fail "window contents wrong after restart:$mismatches"
terminate "game running"
start_engine
wait_for 30 check_opened || fail "window contents wrong after restart:$mismatches"
request_close
terminate "\"End game?\" dialog up"
echo "real_window: PASSED"
