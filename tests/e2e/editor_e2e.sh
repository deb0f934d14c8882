#!/usr/bin/env bash
# editor_e2e.sh BUILD -- the chart editor in a real window: load the demo set (Ctrl+O), place a
# note with the mouse, save (Ctrl+S, its message box closed with Return; the title stops marking
# unsaved work once the box shows), quit with Escape, which asks nothing as all is saved; the
# saved level file holds every note of the demo set and the new one. Skips (77) without Xvfb.
set -euo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/xlib.sh"
require_x_tools
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

stage_work "$build/editor"
start_xvfb
tr -d '\r' < "$work/Level0.txt" | sort > "$work/before.txt"

cd "$work"
start_program KestruneScoreMaker
sleep 2
shot "$shots/empty.png"
# The background shows the panels, labels and buttons.
expect_picture "$shots/empty.png" 640x480+0+0
expect_picture "$shots/empty.png" 100x300+540+150

focus
xdotool keydown ctrl o
sleep 0.2
xdotool keyup o ctrl
sleep 2
# A load that finds its three files shows no message box.
for caption in ERROR ロード失敗; do
  [ -z "$(window_captioned "$caption")" ] || fail "the load reported a missing file ($caption)"
done
shot "$shots/loaded.png"
# The demo chart fills the timeline and the note list.
expect_different "$shots/empty.png" "$shots/loaded.png" 0.01
expect_picture "$shots/loaded.png" 220x440+0+20

# A note in lane 5 (x 160) above the judgement line: press and release on the same spot.
xdotool mousemove --window "$WIN" 160 120
sleep 0.5
xdotool mousedown 1
sleep 0.15
xdotool mouseup 1
sleep 0.5
xdotool mousemove --window "$WIN" 600 470
sleep 0.5
shot "$shots/placed.png"
expect_different "$shots/loaded.png" "$shots/placed.png" 0.001

focus
xdotool keydown ctrl s
sleep 0.2
xdotool keyup s ctrl
# The title tells of the save while its box is still up, and after.
wait_box セーブ
expect_title KestruneScoreMaker
answer_box セーブ Return
expect_title KestruneScoreMaker
# Saved, nothing is unsaved: Escape ends the editor without a question.
focus
# Escape is held until the program has gone: a busy machine may take a while to see it.
xdotool keydown Escape
status=0
wait_exit "$PROGRAM_PID" 30 || status=$?
PROGRAM_PID=""
xdotool keyup Escape
[ "$status" = 0 ] || fail "the editor did not end cleanly on Escape (status $status)"

tr -d '\r' < "$work/Level0.txt" | sort > "$work/after.txt"
grep -q $'\r$' <(head -n 1 "$work/Level0.txt") || fail "Level0.txt lines do not end in CR LF"
added=$(comm -13 "$work/before.txt" "$work/after.txt")
lost=$(comm -23 "$work/before.txt" "$work/after.txt")
[ -z "$lost" ] || fail "the save lost notes: $lost"
[ "$(printf '%s\n' "$added" | grep -c .)" = 1 ] || fail "not one new note in the saved file: '$added'"
# Pointer y 120 stands for the cursor time 296 (the demo config's cursor is 0); the note starts
# on the grid line below it, in lane 5, as a tap.
time=$(printf '%s' "$added" | cut -f1)
lane=$(printf '%s' "$added" | tr -d '\t' | cut -d, -f2)
length=$(printf '%s' "$added" | tr -d '\t' | cut -d, -f3)
[ "$lane" = 5 ] || fail "the new note is in lane $lane, not 5: '$added'"
[ "$length" = 0 ] || fail "the new note is not a tap: '$added'"
[ "$time" -le 296 ] && [ "$time" -ge 200 ] || fail "the new note is at time $time: '$added'"
echo "PASS: saved the demo level with a new note: $added"
