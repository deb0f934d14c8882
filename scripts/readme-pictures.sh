#!/usr/bin/env bash
# readme-pictures.sh [BUILD] [OUT] -- makes the README's pictures again with the headless runner:
# the title, the song select, a play, its result and the editor, each scaled to 512 pixels wide.
# BUILD is the build folder (default build), OUT where the PNG files go (default docs/pictures).
# Run it after a change of look and commit the pictures; a run takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
out=${2:-docs/pictures}
runner="$build/tools/kestrune-run"
[ -x "$runner" ] || { echo "readme-pictures: no runner at $runner (build first)" >&2; exit 2; }
command -v convert >/dev/null || { echo "readme-pictures: ImageMagick's convert is missing (scripts/setup.sh installs it)" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# A game folder with the staged Date/ linked in and the demo songs copied, so that nothing
# staged is written.
game_folder() {
  local dir="$scratch/$1"
  mkdir -p "$dir/Musics"
  ln -s "$build/game/Date" "$dir/Date"
  cp -r "$build"/game/Musics/* "$dir/Musics/"
  rm -f "$dir"/Musics/*/rankdate.rnk
  echo "$dir"
}

# Runs SCRIPT (read from standard input) in FOLDER; the shots land in $scratch/shots.
run() {
  local program=$1 dir=$2
  mkdir -p "$scratch/shots"
  cat > "$scratch/script.txt"
  (cd "$scratch/shots" && "$runner" "$program" --dir "$dir" "$scratch/script.txt") > /dev/null
}

# The frame NAME.png scaled to 512 pixels wide in 256 colours (a quarter of the bytes, and the
# eye hardly tells), without the time stamp that would change it on every run.
keep() {
  convert "$scratch/shots/$1.png" -resize 512x -colors 256 -strip \
    -define png:exclude-chunks=date,time "PNG8:$out/$1.png"
  echo "readme-pictures: $out/$1.png"
}

# The title once its opening flash has faded; the select once its list has slid in.
dir=$(game_folder browse)
run game "$dir" <<'EOF'
150 shot title.png
160 tap Space
330 shot select.png
331 quit
EOF
keep title
keep select

# A play of level 2 of the first song, cut to its first SECONDS of music (its notes too, so the
# play can clear), every note pressed on time; then its result.
seconds=24
dir=$(game_folder play)
song=$(ls "$dir/Musics" | head -n 1)
find "$dir/Musics" -mindepth 1 -maxdepth 1 ! -name "$song" -exec rm -rf {} +
music="$dir/Musics/$song/music.ogg"
total=$(stat -c %s "$music")
length=$(tr -d '\r' < "$dir/Musics/$song/Setting.txt" | grep '^Time=' | tr -cd '0-9')
cut=$(( total * seconds / length ))
cut=$(grep -obUa OggS "$music" | cut -d: -f1 | awk -v c="$cut" '$1 >= c { print; exit }')
head -c "$cut" "$music" > "$music.cut"
mv "$music.cut" "$music"
# The last page's granule position is the music's length in sample frames.
last=$(grep -obUa OggS "$music" | tail -n 1 | cut -d: -f1)
samples=$(od -An -t u8 -j $(( last + 6 )) -N 8 "$music" | tr -d ' ')
offset=$(tr -d '\r' < "$dir/Musics/$song/Setting.txt" | grep '^Offset=' | tr -cd '0-9-')
level="$dir/Musics/$song/level2.txt"
awk -v end=$(( samples / 441 - 100 )) -F, '$1 + $3 < end' "$level" > "$level.cut"
mv "$level.cut" "$level"
# The title's Space at 100, K for level 2, L asks and L says yes on its release at 281: the
# play's first frame is 278 frames later, and its music starts 400 frames after that. A tick
# is 0.6 frames.
music_start=$(( 281 + 278 + 400 ))
play_end=$(( music_start + (samples + 734) / 735 ))
{
  printf '%s\n' '100 tap Space' '240 tap K' '260 tap L' '280 tap L'
  tr -d '\r\t' < "$level" | awk -F, -v start="$music_start" -v offset="${offset:-0}" '
    BEGIN { split("D F J K L", keys, " ") }
    $2 >= 1 && $2 <= 5 {
      frame = start + int(($1 + offset) * 0.6 + 0.5)
      if ($3 > 0) print frame, "hold", keys[$2], int($3 * 0.6 + 0.5) + 1
      else print frame, "tap", keys[$2]
    }'
  echo "$(( music_start + 60 * 16 )) shot play.png"
  # A play key pressed after the result's first 120 frames skips its show to the complete
  # picture.
  echo "$(( play_end + 180 )) tap D"
  echo "$(( play_end + 240 )) shot result.png"
  echo "$(( play_end + 241 )) quit"
} | sort -n -s -k1,1 | run game "$dir"
keep play
keep result

# The editor with its demo set loaded (Ctrl+O), playing with the metronome (Ctrl+Space).
dir="$scratch/editor"
mkdir -p "$dir"
ln -s "$build/editor/Date" "$dir/Date"
cp "$build"/editor/music0.ogg "$build"/editor/Level0.txt "$build"/editor/config0.txt "$dir/"
run editor "$dir" <<'EOF'
10 down LCtrl
11 tap O
14 up LCtrl
30 down LCtrl
31 tap Space
34 up LCtrl
560 shot editor.png
561 quit
EOF
keep editor
