#!/usr/bin/env bash
# The toolbar, the pop-up menus and full screen in a real window under Xvfb
# (a 1920 x 1080 screen without core fonts and without a window manager):
#   - the toolbar strip above the stage shows "End", "Settings", "Save" and
#     "Load" as dark text on its grey;
#   - a right click shows the game menu next to the pointer, over the stage
#     left undimmed; Escape closes it;
#   - a click on "End" shows the toolbar menu under the button; a click
#     beside it closes it;
#   - F11 makes the window cover the screen with the stage 4:3 in the middle
#     and black bars left and right; the strip shows over the stage's top
#     while the pointer is near it; F11 again puts the window (moved and
#     resized by the player before) back exactly where it was, as large as
#     it was;
#   - started with the setting SMode=2 the game opens in full screen, and F11
#     brings it back to its place in a window;
#   - with ScaleFilter=pixel-exact the stage is 800 x 600 in the middle of
#     the screen, bars all round.
# Screenshots are kept in $KV_SHOT_DIR (default: the current directory):
# menus_toolbar.png, menus_game_menu.png, menus_toolbar_menu.png,
# menus_full_screen.png, menus_full_screen_strip.png.
#
# Usage: real_window_menus.sh KVENGINE KVTOOL
# Exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool or ImageMagick).
set -euo pipefail

engine=${1:?usage: real_window_menus.sh KVENGINE KVTOOL}
kvtool=${2:?usage: real_window_menus.sh KVENGINE KVTOOL}
shot_dir=${KV_SHOT_DIR:-$PWD}

test_name=real_window_menus
source "$(dirname "${BASH_SOURCE[0]}")/real_window_support.sh"
say() { echo "$test_name: $*"; }

# --- The game: the menus unlocked, a green stage waiting for a click.
mkdir -p "$work/src/scripts"
printf 'TITLE:Menus\nMAKER_REG:Software\\KvTest\\Menus\nGAME_ID:Menus\n' >"$work/src/scripts/_config.txt"
printf '!S000=0\n!S028=1\n*gra S0g0\n\\\n\\\n' >"$work/src/scripts/main.txt"
"$kvtool" build "$work/src" "$work/game" >/dev/null || fail "kvtool could not build the test game"

start_xvfb 1920x1080x24

stop_engine() {
  kill -TERM "$engine_pid" 2>/dev/null
  wait "$engine_pid" 2>/dev/null || true
  engine_pid=""
}

# Screen pixels at "x,y" (screen coordinates) as RRGGBB, in order.
screen_pixels() {
  import -window root "$work/shot.png" 2>/dev/null || return 1
  local format=""
  while (($#)); do
    format+="%[hex:p{$1}] "
    shift
  done
  convert "$work/shot.png" -depth 8 -format "$format\n" info:
}
# True when every channel of RRGGBB is within 8 of the expected one.
near() {
  local got=$1 want=$2 c d
  [[ $got =~ ^[0-9A-Fa-f]{6}$ ]] || return 1
  for c in 0 2 4; do
    d=$((16#${got:c:2} - 16#${want:c:2}))
    ((d <= 8 && d >= -8)) || return 1
  done
}
# All listed "x,y=RRGGBB" (window coordinates) match.
window_shows() {
  local specs=("$@") points=() i
  for i in "${specs[@]}"; do
    local at=${i%=*}
    points+=("$((X + ${at%,*})),$((Y + ${at#*,}))")
  done
  local got
  read -r -a got < <(screen_pixels "${points[@]}") || return 1
  mismatches=""
  for i in "${!specs[@]}"; do
    near "${got[$i]:-x}" "${specs[$i]#*=}" || mismatches+=" (${specs[$i]%=*}) ${got[$i]:-nothing} not ${specs[$i]#*=};"
  done
  [[ -z $mismatches ]]
}
# The darkest pixel (0..255 luminance) of a window area "WxH+X+Y".
darkest() {
  convert "$work/shot.png" -crop "$1" +repage -colorspace Gray -format '%[fx:int(255*minima)]' info:
}
lightest() {
  convert "$work/shot.png" -crop "$1" +repage -colorspace Gray -format '%[fx:int(255*maxima)]' info:
}
keep_window_shot() {
  geometry
  convert "$work/shot.png" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$shot_dir/$1" 2>/dev/null || true
}

strip=D4D0C8
green=00FF00
black=000000

# --- The toolbar strip.
start_engine
[[ $WIDTH == 800 && $HEIGHT == 624 ]] || fail "client area is ${WIDTH}x$HEIGHT, expected 800x624"
opened() { window_shows 0,0=$strip 400,12=$strip 799,20=$strip 10,600=$green 790,30=$green; }
wait_for 30 opened || fail "window contents wrong:$mismatches"
# Each button's caption is dark text on the grey panel; the strip beyond the
# buttons is plain grey.
for b in 0 1 2 3; do
  left=$((X + 4 + b * 70))
  d=$(darkest "68x22+$left+$((Y + 1))")
  ((d < 90)) || fail "toolbar button $b shows no caption (darkest $d)"
done
d=$(darkest "300x20+$((X + 420))+$((Y + 2))")
((d > 150)) || fail "the strip beyond the buttons is not plain (darkest $d)"
keep_window_shot menus_toolbar.png
say "toolbar strip with its four captions (screenshot $shot_dir/menus_toolbar.png)"

# --- The game menu: a right click at stage (200, 150) opens it at (216, 150),
# in the window 24 pixels lower; the stage around it stays bright.
slate=222630
xdotool mousemove --window "$window" 200 174 click 3
game_menu() { window_shows 410,200=$slate 410,400=$slate 150,300=$green 600,300=$green; }
wait_for 30 game_menu || fail "no game menu at the pointer:$mismatches"
l=$(lightest "180x300+$((X + 220))+$((Y + 176))")
((l > 200)) || fail "the game menu shows no text (lightest $l)"
keep_window_shot menus_game_menu.png
xdotool key Escape
menu_gone() { window_shows 410,200=$green 410,400=$green 200,40=$green; }
wait_for 30 menu_gone || fail "Escape did not close the game menu:$mismatches"
say "right-click menu shown at the pointer and closed by Escape (screenshot $shot_dir/menus_game_menu.png)"

# --- The toolbar menu under "End" (window 38, 12): at stage (4, 0).
xdotool mousemove --window "$window" 38 12 click 1
toolbar_menu() { window_shows 200,40=$slate 200,75=$slate 400,300=$green; }
wait_for 30 toolbar_menu || fail "no toolbar menu under \"End\":$mismatches"
keep_window_shot menus_toolbar_menu.png
xdotool mousemove --window "$window" 600 400 click 1
wait_for 30 menu_gone || fail "a click beside the toolbar menu did not close it:$mismatches"
engine_running || fail "the engine ended"
window_shows 400,300=$green || fail "the click beside the menu reached the stage:$mismatches"
say "toolbar menu under \"End\", closed by a click beside it (screenshot $shot_dir/menus_toolbar_menu.png)"

# --- Full screen with F11 and back, from a window the player moved and resized.
xdotool windowmove "$window" 137 91 windowsize "$window" 900 700
moved() { geometry && [[ "$X,$Y ${WIDTH}x$HEIGHT" == "137,91 900x700" ]]; }
wait_for 30 moved || fail "the window did not move to 137,91 900x700 ($X,$Y ${WIDTH}x$HEIGHT)"
before="$X,$Y ${WIDTH}x$HEIGHT"
# The engine has taken in its new size once it draws for it: scaled by
# 700/624, the strip reaches below y = 24 and the stage fills the window's
# lower right, which lay outside the 800 x 624 it had.
rescaled() { window_shows 450,25=$strip 850,650=$green 450,100=$green; }
wait_for 30 rescaled || fail "the engine did not draw for its new size 900x700:$mismatches"
xdotool key F11
full() { geometry && [[ "$X,$Y ${WIDTH}x$HEIGHT" == "0,0 1920x1080" ]]; }
wait_for 30 full || fail "F11 did not cover the screen (window $X,$Y ${WIDTH}x$HEIGHT)"
# 4:3 in the middle: 1440 x 1080 from x = 240, black bars beside it.
# (The pointer is moved away from the strip's corner first.)
xdotool mousemove 1000 700
bars() { window_shows 100,540=$black 238,540=$black 242,540=$green 960,2=$green 1677,540=$green 1681,540=$black 1800,100=$black; }
wait_for 30 bars || fail "the stage is not 4:3 with bars at 1920x1080:$mismatches"
keep_window_shot menus_full_screen.png
say "F11: 1920x1080, the stage 1440x1080 from x 240 with black bars (screenshot $shot_dir/menus_full_screen.png)"
# The strip shows over the stage's top while the pointer is near it.
xdotool mousemove 300 10
strip_over() { window_shows 300,2=$strip 1000,2=$strip 300,60=$green; }
wait_for 30 strip_over || fail "the strip did not show near the top in full screen:$mismatches"
import -window root "$work/shot.png" 2>/dev/null
keep_window_shot menus_full_screen_strip.png
xdotool mousemove 1000 500
strip_gone() { window_shows 300,2=$green 1000,2=$green; }
wait_for 30 strip_gone || fail "the strip stayed over the stage:$mismatches"
say "full screen: the strip shows while the pointer is near the top (screenshot $shot_dir/menus_full_screen_strip.png)"
xdotool key F11
back() { geometry && [[ "$X,$Y ${WIDTH}x$HEIGHT" == "$before" ]]; }
wait_for 30 back || fail "F11 again left the window at $X,$Y ${WIDTH}x$HEIGHT, not $before"
say "F11 again: the window is back at $before"
stop_engine
# The window opens where it was when the engine last closed.

# --- The setting: SMode=2 starts in full screen.
settings="$work/config/Software/KvTest/Menus.ini"
mkdir -p "$(dirname "$settings")"
printf '[Menus]\nSMode=2\n' >"$settings"
start_engine
wait_for 30 full || fail "SMode=2 did not start in full screen (window $X,$Y ${WIDTH}x$HEIGHT)"
wait_for 30 bars || fail "the stage is not 4:3 with bars when started full screen:$mismatches"
xdotool key F11
wait_for 30 back || fail "leaving the full screen of the setting put the window at $X,$Y ${WIDTH}x$HEIGHT, not $before"
written() { grep -qi '^SMode=0' "$settings"; }
wait_for 30 written || fail "the setting was not written back: $(cat "$settings")"
say "SMode=2 started in full screen; F11 put the window back at $before (where the last run left it) and wrote SMode=0"
stop_engine

# --- Pixel-exact scaling: the stage at 1x in the middle of the screen.
printf '[Display]\nScaleFilter=pixel-exact\n' >"$work/config/kvengine.ini"
printf '[Menus]\nSMode=2\n' >"$settings"
start_engine
wait_for 30 full || fail "full screen did not start"
exact() { window_shows 558,540=$black 562,540=$green 1357,540=$green 1362,540=$black 960,238=$black 960,242=$green 960,838=$green 960,842=$black; }
wait_for 30 exact || fail "pixel-exact: the stage is not 800x600 in the middle:$mismatches"
say "ScaleFilter=pixel-exact: the stage 800x600 at (560, 240), bars all round"
stop_engine
say "PASSED"
