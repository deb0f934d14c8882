#!/usr/bin/env bash
# editor_unsaved_e2e.sh BUILD -- the chart editor in a real window keeps unsaved work: after a
# note is placed the title ends in " *"; Escape asks in a real message box, whose own Escape
# answers cancel (the editor stays, the recovery file is written, the level file is untouched);
# Escape again and Return (yes) save, with the replaced level file kept as Level0.txt.bak, and the
# editor ends with no recovery file left. Skips (77) without Xvfb.
set -euo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/xlib.sh"
require_x_tools
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

stage_work "$build/editor"
start_xvfb

cd "$work"
cp Level0.txt before.txt
start_program KestruneScoreMaker
sleep 2
focus
xdotool keydown ctrl o
sleep 0.2
xdotool keyup o ctrl
sleep 2
expect_title KestruneScoreMaker

xdotool mousemove --window "$WIN" 160 120
sleep 0.5
xdotool mousedown 1
sleep 0.15
xdotool mouseup 1
sleep 0.5
xdotool mousemove --window "$WIN" 600 470
expect_title "KestruneScoreMaker *"

tap_key Escape
answer_box KestruneScoreMaker Escape
sleep 1
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the editor ended although the question was cancelled"
[ -f Level0.recover.txt ] || fail "no Level0.recover.txt was written when the editor asked"
cmp -s Level0.txt before.txt || fail "Level0.txt changed although nothing was saved"
expect_title "KestruneScoreMaker *"

tap_key Escape
answer_box KestruneScoreMaker Return
answer_box セーブ Return
status=0
wait_exit "$PROGRAM_PID" 30 || status=$?
PROGRAM_PID=""
[ "$status" = 0 ] || fail "the editor did not end after saving (status $status)"

cmp -s Level0.txt.bak before.txt || fail "Level0.txt.bak does not hold the level file saved over"
[ ! -e Level0.recover.txt ] || fail "Level0.recover.txt is left after the save"
added=$(comm -13 <(tr -d '\r' < before.txt | sort) <(tr -d '\r' < Level0.txt | sort))
[ "$(printf '%s\n' "$added" | grep -c .)" = 1 ] || fail "not one new note in the saved file: '$added'"
echo "PASS: asked before quitting, kept the work, saved with a backup: $added"
