#!/usr/bin/env bash
# game_e2e.sh BUILD -- the game in a real window: title, select, the question, play with presses,
# result, F12 back to the title, Escape; then the ranking file holds the score and Setting.txt is
# rewritten. Screens are checked with region probes. The song played is the first demo song cut
# to its first seconds. Skips (77) without Xvfb.
set -euo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/xlib.sh"
require_x_tools
# No sound card is needed: the play clock follows the dummy device's position just the same.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

stage_work "$build/game"
rm -f "$work/Setting.txt" "$work"/Musics/*/rankdate.rnk
start_xvfb

# The first song in name order is the one the select offers first; its notes start 7 s in, so
# 25 s of it give a play of some twenty notes.
song=$(ls "$work/Musics" | head -n 1)
seconds=25
"$(dirname "$0")/../../scripts/short-song.sh" "$work/Musics/$song" "$seconds" ||
  fail "cannot cut $song short"
rank="$work/Musics/$song/rankdate.rnk"

cd "$work"
start_program Kestrune
focus
# The boot makes the terrain and burn frames, then the title fades in from white.
wait_picture "$shots/title.png" 1024x768+0+0 180
sleep 1
shot "$shots/title.png"
shot "$shots/title_later.png"
expect_picture "$shots/title.png" 1024x768+0+0
expect_picture "$shots/title.png" 1024x384+0+384
# The title moves: its terrain and sparks change from frame to frame.
expect_different "$shots/title.png" "$shots/title_later.png" 0.001

tap_key space            # any key after the first second: the select
wait_change "$shots/select.png" "$shots/title.png" 0.1 60
sleep 4                  # its intro (120 frames) slides the song list in
shot "$shots/select.png"
expect_picture "$shots/select.png" 1024x768+0+0
# The song list on the right and the details panel on the left both show.
expect_picture "$shots/select.png" 470x600+550+80
expect_picture "$shots/select.png" 465x400+23+159
expect_different "$shots/title.png" "$shots/select.png" 0.05

# L (a press skips what is left of the intro, a short release asks): level 1 of the first song.
tap_key l
select_mean=$(region_mean "$shots/select.png" 1024x768+0+0)
# The question darkens the whole screen behind its text.
dark=$(awk -v m="$select_mean" 'BEGIN { print m / 1.5 }')
asked=0
for _ in $(seq 60); do
  shot "$shots/question.png"
  question_mean=$(region_mean "$shots/question.png" 1024x768+0+0)
  above "$dark" "$question_mean" && { asked=1; break; }
  sleep 1
done
[ $asked = 1 ] || fail "no question over the select ($question_mean against $select_mean)"
expect_picture "$shots/question.png" 700x100+40+340
echo "probe: question mean $question_mean, select mean $select_mean"

tap_key l                # yes
wait_change "$shots/flash.png" "$shots/question.png" 0.1 60

# The hand-over, the load, the intro and the song: press the five buttons all along, so that
# notes are hit, until the result writes the ranking file.
start=$SECONDS
limit=$(( seconds + 300 ))
last_shot=$SECONDS
n=0
while [ ! -f "$rank" ]; do
  [ $(( SECONDS - start )) -lt $limit ] || fail "no result after $limit s of play"
  kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the game ended during the play"
  focus
  xdotool keydown d f j k l
  sleep 0.04
  xdotool keyup d f j k l
  sleep 0.04
  if [ $(( SECONDS - last_shot )) -ge 4 ]; then
    n=$(( n + 1 ))
    shot "$shots/play$n.png"
    last_shot=$SECONDS
  fi
done
echo "play: the result came after $(( SECONDS - start )) s"
[ $n -ge 3 ] || fail "the play was too short to see ($n screenshots)"
# Late in the song (the intro is long past on a slow machine too): the lane with its notes and
# judgements, moving from one screenshot to the next, the score counting up beside it.
mid=$(( n - 1 ))
expect_picture "$shots/play$mid.png" 1024x768+0+0
expect_picture "$shots/play$mid.png" 700x700+40+20
expect_different "$shots/play$(( mid - 1 )).png" "$shots/play$mid.png" 0.02
expect_different "$shots/select.png" "$shots/play$mid.png" 0.05
convert "$shots/play$(( mid - 1 )).png" -crop 230x60+780+590 +repage "$shots/score_a.png"
convert "$shots/play$mid.png" -crop 230x60+780+590 +repage "$shots/score_b.png"
expect_different "$shots/score_a.png" "$shots/score_b.png" 0.01
# The result opens by fading the last play frame to black and back (three seconds at full speed,
# far longer on a busy machine); it is up when its panel's gold top edge shows.
result_up=0
for _ in $(seq 180); do
  shot "$shots/result.png"
  edge_r=$(channel_mean "$shots/result.png" 600x2+200+84 r)
  edge_b=$(channel_mean "$shots/result.png" 600x2+200+84 b)
  if above "$edge_r" 0.6 && above "$(awk -v r="$edge_r" -v b="$edge_b" 'BEGIN { print r - b }')" 0.25; then
    result_up=1
    break
  fi
  sleep 1
done
[ $result_up = 1 ] || fail "the result panel did not show (edge red $edge_r, blue $edge_b)"
echo "probe: result panel edge red $edge_r blue $edge_b"
expect_picture "$shots/result.png" 1024x768+0+0
expect_different "$shots/play$mid.png" "$shots/result.png" 0.05

tap_key F12 0.5
wait_change "$shots/title2.png" "$shots/result.png" 0.05 60
wait_picture "$shots/title2.png" 1024x768+0+0 60
expect_picture "$shots/title2.png" 1024x384+0+384
# Escape is held until the program has gone: a busy machine may take a while to see it.
focus
xdotool keydown Escape
status=0
wait_exit "$PROGRAM_PID" 60 || status=$?
PROGRAM_PID=""
xdotool keyup Escape
[ "$status" = 0 ] || fail "the game did not end cleanly on Escape (status $status)"

[ "$(stat -c %s "$rank")" = 48 ] || fail "the ranking file is not 48 bytes"
best=$(od -An -v -t d4 -N 4 "$rank" | tr -d ' ')
[ "$best" -gt 0 ] || fail "the ranking holds no score ($best)"
# Only level 1 was played: every other place is empty.
others=$(od -An -v -t d4 -j 4 "$rank" | tr -s ' \n' ' ')
for v in $others; do [ "$v" = 0 ] || fail "a place not played holds a score ($others)"; done
[ -f "$work/Setting.txt" ] || fail "Setting.txt was not written"
printf '0\t' | cmp -s -n 2 - "$work/Setting.txt" || fail "Setting.txt does not start with the window mode"
lines=$(tr -cd '\n' < "$work/Setting.txt" | wc -c)
[ "$lines" = 1 ] || fail "Setting.txt does not hold two lines"
grep -q $'\r$' <(head -n 1 "$work/Setting.txt") || fail "Setting.txt lines do not end in CR LF"
echo "PASS: played $song level 1, best score $best"
