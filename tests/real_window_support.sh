# Shared by the real-window tests (sourced): skipping and failing, waiting,
# clean-up, and an X server of the test's own without core fonts.
# The sourcing script sets `test_name` first.

skip() {
  echo "$test_name: SKIPPED: $*"
  exit 77
}
fail() {
  echo "$test_name: FAILED: $*" >&2
  if [[ -s ${work:-}/engine.log ]]; then
    echo "--- engine output ---" >&2
    tail -n 40 "$work/engine.log" >&2
  fi
  exit 1
}

for tool in Xvfb xdotool import convert xlsfonts; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d)
mismatches=""
xvfb_pid=""
engine_pid=""
cleanup() {
  set +e
  [[ -n $engine_pid ]] && kill -KILL "$engine_pid" 2>/dev/null
  # Taking the server away also ends a message box still showing.
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Runs "$@" every 0.1 s until it succeeds, for up to $1 seconds of wall-clock
# time; true once it succeeds. The limit only bounds a test that is failing
# anyway, so callers give it generously: a loaded machine may take seconds for
# what takes milliseconds when idle, and each try (a screenshot, say) takes
# time of its own. The command gets a last try at the deadline.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  while true; do
    "$@" && return 0
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

engine_running() { kill -0 "$engine_pid" 2>/dev/null; }

# Starts Xvfb with one screen of SIZE (WxHxDEPTH) and exports DISPLAY.
# -displayfd lets Xvfb pick a free display and tell us which. The font path
# is an empty folder, so the server has no core fonts but its compiled-in
# "fixed" and "cursor".
start_xvfb() {
  mkdir -p "$work/no-fonts"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -fp "$work/no-fonts" \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
  local other_fonts
  other_fonts=$(xlsfonts 2>/dev/null | grep -v -E '^(fixed|cursor|6x13|-misc-fixed-.*)$' || true)
  [[ -z $other_fonts ]] || fail "the X server has core fonts: $other_fonts"
}

# The engine plays "$work/game" with its settings in "$work/config"; a
# runtime directory of its own gives it its own single-instance lock, so a
# game the developer is playing does not stop it. Its output goes to
# "$work/engine.log".
mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
# Reads WIDTH, HEIGHT and the window's position X, Y on the screen (there
# is no window manager, so no frame: the window is the client area).
geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
find_window() {
  window=$(xdotool search --onlyvisible --pid "$engine_pid" 2>/dev/null | head -n 1)
  [[ -n $window ]]
}
# Every window under the root: its id, map state, size and owner's process,
# for a failure that finds none of the engine's.
top_level_windows() {
  local w
  for w in $(xwininfo -root -children 2>&1 | grep -o -E '^ +0x[0-9a-f]+'); do
    printf '\n  %s %s %s' "$w" "$(xwininfo -id "$w" 2>&1 | grep -E 'Map State|geometry' | tr -s ' \n' ' ')" \
      "$(xprop -id "$w" _NET_WM_PID 2>&1)"
  done
}
start_engine() {
  XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy \
    "$engine" "$work/game" --config-dir "$work/config" --trace >"$work/engine.log" 2>&1 &
  engine_pid=$!
  window=""
  # A first start on a cold machine (font caches, a loaded CPU) can be slow.
  wait_for 90 find_window || {
    engine_running || fail "the engine exited before opening its window"
    fail "no engine window appeared within 90 s; the engine's windows: $(xdotool search --pid "$engine_pid" 2>&1 |
      while read -r w; do printf '%s ' "$w"; xwininfo -id "$w" 2>&1 | grep -E 'Map State|geometry' | tr -s ' \n' ' '; done)
the server's top-level windows: $(top_level_windows)"
  }
  geometry
}
