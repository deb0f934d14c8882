#!/usr/bin/env bash
# game_e2e.sh -- the game in a real window: title, select, play with presses, result, F12 back to
# the title, Escape; then the ranking file holds the score and Setting.txt is rewritten.
set -euo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/xlib.sh"
require_x_tools

work=$(mktemp -d)
trap 'kill $GAME_PID $XVFB_PID 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$build/game/." "$work/"
rm -f "$work/Setting.txt" "$work"/Musics/*/rankdate.rnk
start_xvfb

# The first song in name order is the one the select offers first.
song=$(ls "$work/Musics" | head -n 1)
seconds=$(tr -d '\r' < "$work/Musics/$song/Setting.txt" | sed -n 4p | tr -cd '0-9')
[ -n "$seconds" ] || fail "cannot read the length of $song"

cd "$work"
./Kestrune &
GAME_PID=$!
WIN=$(wait_window Kestrune 20) || fail "the game window did not appear"
sleep 3
shot "$work/title.png"
title=$(region_mean "$work/title.png" 1024x768+0+0)
awk -v m="$title" 'BEGIN { exit !(m > 0.02) }' || fail "the title is black ($title)"

tap_key space            # start: the select
sleep 1
tap_key d                # any button skips the select's intro
sleep 0.5
tap_key l                # level 1 of the first song: the question
sleep 0.5
tap_key l                # yes
sleep 6                  # the hand-over (275 frames) and the load

# The play: press the five buttons all through the song so that notes are hit.
end=$(( SECONDS + seconds + 8 ))
while [ $SECONDS -lt $end ]; do
  for k in d f j k l; do xdotool key --window "$WIN" "$k"; done
  sleep 0.05
done
sleep 4
shot "$work/result.png"
tap_key d
sleep 1
tap_key F12
sleep 2
shot "$work/title2.png"
tap_key Escape
for _ in $(seq 50); do kill -0 $GAME_PID 2>/dev/null || break; sleep 0.1; done
kill -0 $GAME_PID 2>/dev/null && fail "the game did not end on Escape"

rank="$work/Musics/$song/rankdate.rnk"
[ -f "$rank" ] || fail "no ranking file for $song"
[ "$(stat -c %s "$rank")" = 48 ] || fail "the ranking file is not 48 bytes"
best=$(od -An -t d4 -N 4 "$rank" | tr -d ' ')
[ "$best" -gt 0 ] || fail "the ranking holds no score ($best)"
printf '0\t' | cmp -s -n 2 - "$work/Setting.txt" || fail "Setting.txt was not rewritten"
lines=$(tr -cd '\n' < "$work/Setting.txt" | wc -c)
[ "$lines" = 1 ] || fail "Setting.txt does not hold two lines"
echo "PASS: played $song, best score $best"
