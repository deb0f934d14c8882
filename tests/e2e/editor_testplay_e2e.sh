#!/usr/bin/env bash
# editor_testplay_e2e.sh BUILD -- F5 in the chart editor plays the loaded demo set in the real
# game's window from the cursor; Escape there ends it, the editor says how the play went and where
# it stopped, the cursor stands there, and the chart is as it was. Skips (77) without Xvfb.
set -euo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/xlib.sh"
require_x_tools
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The copied editor has no game beside it: it is named, as a user with the game elsewhere would.
export KESTRUNE_GAME_PROGRAM="$build/game/Kestrune"

stage_work "$build/editor"
start_xvfb
cp "$work/Level0.txt" "$work/level-before.txt"

cd "$work"
start_program KestruneScoreMaker
sleep 2
focus
xdotool keydown ctrl o
sleep 0.2
xdotool keyup o ctrl
sleep 2

focus
xdotool key F5
GAME=$(wait_window Kestrune 90) || fail "the game's window did not appear"
# The play runs from the start of the music (the demo config's cursor is 0): the lane shows.
sleep 6
shot "$shots/testplay.png" "$GAME"
expect_picture "$shots/testplay.png" 1024x768+0+0
xdotool windowfocus "$GAME" 2>/dev/null || true
xdotool keydown Escape
for _ in $(seq 100); do
  [ -n "$(xdotool search --onlyvisible --name '^Kestrune$' 2>/dev/null)" ] || break
  sleep 0.1
done
xdotool keyup Escape
[ -z "$(xdotool search --onlyvisible --name '^Kestrune$' 2>/dev/null)" ] || fail "the game did not end on Escape"

wait_box テストプレイ
answer_box テストプレイ Return
line=$(grep -o 'test-play stop=[0-9]* .*' "$PROGRAM_LOG" | tail -n 1 || true)
[ -n "$line" ] || fail "the editor printed no test-play summary"
echo "summary: $line"
stop=$(printf '%s' "$line" | sed 's/test-play stop=\([0-9]*\).*/\1/')
[ "$stop" -gt 100 ] || fail "the play stopped at tick $stop, not a second or more into the music"
cmp -s "$work/Level0.txt" "$work/level-before.txt" || fail "the test play changed Level0.txt"
# Nothing was changed: Escape ends the editor without a question.
focus
xdotool keydown Escape
status=0
wait_exit "$PROGRAM_PID" 30 || status=$?
PROGRAM_PID=""
xdotool keyup Escape
[ "$status" = 0 ] || fail "the editor did not end cleanly on Escape (status $status)"
echo "PASS: test play from the editor in the real game"
