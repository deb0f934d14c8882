#!/usr/bin/env bash
# golden-run.sh BUILD OUT [--compare EXPECTED] -- plays a fixed set of runner scripts through both
# programs headless and keeps everything they produce: screenshots, the draw trace, what the runner
# printed and every file the program wrote. With --compare, the outputs are then compared byte for
# byte with an earlier run's: a change of code that must not change behaviour proves itself this way.
#
#   game-title   the boot, the title, the select over the demo songs (songs and levels changed)
#   game-play    a short song played with presses, its result, F12 back to the title
#   game-notice  a song whose level file is missing: the notice, then the title
#   editor       load, place a note, play with the metronome, save
#
# Keep OUT outside the repository; a run takes a few minutes.
set -euo pipefail

usage() { echo "usage: $0 BUILD OUT [--compare EXPECTED]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || usage
build=$(cd "$1" && pwd)
out=$2
expected=""
if [ $# -ge 3 ]; then
  [ "$3" = --compare ] && [ $# -eq 4 ] || usage
  expected=$(cd "$4" && pwd)
fi
runner="$build/tools/kestrune-run"
[ -x "$runner" ] || { echo "golden-run: no runner at $runner (build first)" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The pictures are those of 4x multisampling, as the programs ask for it, whatever the caller's switch.
unset KESTRUNE_MULTISAMPLE

# A work folder for one run: the staged Date/ linked in, Musics/ copied so writes stay here.
make_game_folder() {
  local dir="$scratch/$1"
  mkdir -p "$dir/Musics"
  ln -s "$build/game/Date" "$dir/Date"
  echo "$dir"
}

# The first demo song as NAME, cut to its first SECONDS of music, so a play ends soon.
add_short_song() {
  local dir=$1 name=$2 seconds=$3
  local source
  source=$(ls -d "$build"/game/Musics/*/ | head -n 1)
  cp -r "$source" "$dir/Musics/$name"
  "$here/short-song.sh" "$dir/Musics/$name" "$seconds"
}

# A checksum line per file of the folder but Date/.
sums() {
  (cd "$1" && find . -path ./Date -prune -o -type f -printf '%P\0' | sort -z | xargs -0r md5sum)
}

# Runs one script in its folder and keeps its outputs under OUT/NAME.
run() {
  local program=$1 name=$2 dir=$3 script=$4
  local keep="$out/$name"
  mkdir -p "$keep/shots"
  sums "$dir" | sort > "$scratch/$name.before"
  (cd "$keep/shots" && "$runner" "$program" --dir "$dir" --trace "$keep/trace.txt" "$script") \
    > "$keep/stdout.txt" 2> "$keep/stderr.txt" || echo "status $?" >> "$keep/stdout.txt"
  # Every file written: new ones and those whose bytes changed.
  mkdir -p "$keep/files"
  sums "$dir" | sort | comm -13 "$scratch/$name.before" - | cut -c35- |
    while read -r f; do
      mkdir -p "$keep/files/$(dirname "$f")"
      cp "$dir/$f" "$keep/files/$f"
    done
  echo "golden-run: $name: $(ls "$keep/shots" | wc -l) screenshots, $(wc -l < "$keep/trace.txt") trace lines, $(find "$keep/files" -type f | wc -l) files written"
}

# One "FRAME shot NAME" line every STEP frames from FIRST to LAST.
shots() {
  local first=$1 last=$2 step=$3 f
  for (( f = first; f <= last; f += step )); do printf '%d shot f%05d.png\n' "$f" "$f"; done
}

# game-title: the boot, the title's fade and movement, the select's intro, songs and levels.
dir=$(make_game_folder game-title)
cp -r "$build"/game/Musics/* "$dir/Musics/"
rm -f "$dir"/Musics/*/rankdate.rnk
script="$scratch/game-title.txt"
{
  shots 0 230 10
  echo "240 tap Space"
  shots 242 400 6
  echo "410 tap F"
  shots 412 470 6
  echo "480 tap K"
  shots 482 520 6
  echo "530 tap K"
  echo "560 tap D"
  shots 562 620 6
  echo "630 tap J"
  echo "640 tap Right"
  echo "650 tap Left"
  shots 652 700 8
  echo "710 quit"
} > "$script"
run game game-title "$dir" "$script"

# game-play: a ten-second song, presses on every lane, the result, back to the title.
dir=$(make_game_folder game-play)
add_short_song "$dir" AAShort 10
script="$scratch/game-play.txt"
{
  echo "90 tap Space"
  echo "200 tap L"
  echo "215 tap L"
  echo "260 tap L"
  shots 262 412 8
  lanes=(D F J K L)
  for (( f = 430, i = 0; f < 1500; f += 5, i++ )); do
    echo "$f tap ${lanes[$(( i % 5 ))]}"
  done
  shots 420 1500 12
  shots 1510 1890 10
  echo "1900 tap Space"
  shots 1902 2000 10
  echo "2010 tap Space"
  shots 2012 2100 10
  echo "2110 tap F12"
  shots 2112 2200 10
  echo "2210 quit"
} > "$script"
run game game-play "$dir" "$script"

# game-notice: the song cannot be played without its level file.
dir=$(make_game_folder game-notice)
add_short_song "$dir" Broken 10
rm -f "$dir"/Musics/Broken/level*.txt
script="$scratch/game-notice.txt"
{
  echo "90 tap Space"
  echo "200 tap L"
  echo "215 tap L"
  echo "260 tap L"
  shots 262 600 6
  echo "610 tap Space"
  shots 612 700 8
  echo "710 quit"
} > "$script"
run game game-notice "$dir" "$script"

# editor: load set 0, place a note, play with the metronome, stop, save.
dir="$scratch/editor"
mkdir -p "$dir"
cp -r "$build"/editor/Level0.txt "$build"/editor/config0.txt "$build"/editor/music0.ogg "$dir/"
ln -s "$build/editor/Date" "$dir/Date"
script="$scratch/editor.txt"
{
  echo "0 shot e00000.png"
  echo "10 down LCtrl"
  echo "11 tap O"
  echo "13 up LCtrl"
  shots 14 30 4
  echo "40 move 160 120"
  echo "41 press left"
  echo "44 release left"
  echo "46 move 100 200"
  echo "47 press left"
  echo "48 move 100 150"
  echo "52 move 100 120"
  echo "56 release left"
  echo "58 move 600 470"
  shots 50 60 2
  echo "70 down LCtrl"
  echo "71 tap Space"
  echo "73 up LCtrl"
  shots 74 250 6
  echo "260 tap Space"
  shots 262 270 4
  echo "280 down LCtrl"
  echo "281 tap S"
  echo "283 up LCtrl"
  shots 284 300 4
  echo "310 tap Escape"
} > "$script"
run editor editor "$dir" "$script"

if [ -n "$expected" ]; then
  if diff -rq "$expected" "$out"; then
    echo "golden-run: identical to $expected"
  else
    echo "golden-run: DIFFERENT from $expected" >&2
    exit 1
  fi
fi
