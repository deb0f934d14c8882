#!/usr/bin/env bash
# window_e2e.sh BUILD -- both programs' windows as a desktop sees them: the class that their menu
# entries name as StartupWMClass and an icon of their own; F11 and Alt+Enter swap full screen and
# window, and the game writes the choice into Setting.txt's first line at once, in its own form.
# The game's log holds what it said on standard error. Skips (77) without Xvfb.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/xlib.sh"
require_x_tools
for tool in xprop openbox; do
  command -v $tool > /dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# Full screen is the window manager's to grant: a small one runs on the display.
start_wm() {
  openbox --sm-disable > /dev/null 2>&1 &
  WM_PID=$!
  trap 'end_process "$WM_PID"; keep_shots; stop_x; rm -rf "$work"' EXIT
  sleep 1
}

# The window's size as WIDTHxHEIGHT.
window_size() { xwininfo -id "$WIN" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
# Waits up to 20 s for the window to be $1.
expect_size() {
  local size=""
  for _ in $(seq 200); do
    size=$(window_size)
    [ "$size" = "$1" ] && { echo "window: $size"; return 0; }
    sleep 0.1
  done
  fail "the window is $size, not $1"
}
# The first byte of Setting.txt, waited for up to 10 s to be $1.
expect_mode() {
  local mode=""
  for _ in $(seq 100); do
    mode=$(head -c 1 Setting.txt 2>/dev/null || true)
    [ "$mode" = "$1" ] && { echo "Setting.txt: mode $mode"; return 0; }
    sleep 0.1
  done
  fail "Setting.txt starts with '$mode', not '$1'"
}
# The class and the icon of the window: the class is the menu entry's StartupWMClass.
expect_class_and_icon() {
  local desktop=$1 class wanted
  wanted=$(grep '^StartupWMClass=' "$source_dir/dist/$desktop" | cut -d= -f2)
  class=$(xprop -id "$WIN" WM_CLASS)
  echo "$class"
  [[ "$class" == *"\"$wanted\""* ]] || fail "the window's class is not $wanted: $class"
  icon=$(xprop -id "$WIN" _NET_WM_ICON | head -n 1 || true)
  [[ "$icon" == *"Icon (64 x 64)"* ]] || fail "the window has no 64 x 64 icon: $icon"
  echo "icon: 64 x 64"
}

stage_work "$build/game"
start_xvfb
start_wm
screen=$(xdpyinfo | awk '/dimensions:/ { print $2 }')
cd "$work"
printf '0\t//window\r\n200\t//volume\r\n' > Setting.txt
start_program Kestrune
focus
expect_size 1024x768
expect_class_and_icon org.kestrune.Kestrune.desktop
sleep 2
tap_key F11
expect_size "$screen"
expect_mode 1
# The rest of the file is the game's own two lines, the volume kept.
[ "$(tr -d '\r' < Setting.txt | sed -n 2p | cut -f1)" = 200 ] || fail "the volume was not kept: $(cat Setting.txt)"
grep -q $'\r$' <(head -n 1 Setting.txt) || fail "Setting.txt lines do not end in CR LF"
focus
xdotool keydown alt Return
sleep 0.25
xdotool keyup Return alt
expect_size 1024x768
expect_mode 0
tap_key F11
expect_size "$screen"
expect_mode 1
focus
xdotool keydown Escape
status=0
wait_exit "$PROGRAM_PID" 60 || status=$?
PROGRAM_PID=""
xdotool keyup Escape
[ "$status" = 0 ] || fail "the game did not end cleanly on Escape (status $status)"
expect_mode 1
log=$XDG_STATE_HOME/kestrune/kestrune.log
[ -f "$log" ] || fail "the game wrote no log at $log"
grep -q '^--- kestrune ' "$log" || fail "the log has no run header: $(cat "$log")"
echo "game: class, icon, F11 and Alt+Enter, Setting.txt and the log as expected"
end_process "$WM_PID"
stop_x
rm -rf "$work"

stage_work "$build/editor"
start_xvfb
start_wm
cd "$work"
start_program KestruneScoreMaker
focus
expect_size 640x480
expect_class_and_icon org.kestrune.KestruneScoreMaker.desktop
sleep 1
tap_key F11
expect_size "$screen"
focus
xdotool keydown alt Return
sleep 0.25
xdotool keyup Return alt
expect_size 640x480
[ ! -e Setting.txt ] || fail "the editor wrote a Setting.txt"
echo "editor: class, icon, F11 and Alt+Enter as expected"
echo "window_e2e: passed"
