#!/usr/bin/env bash
# measure-convert.sh BUILD [SONGS] [RUNS] -- times kestrune-song convert on a folder of SONGS
# generated songs (half osu! with 48 kHz WAV, half StepMania with 44.1 kHz FLAC, a minute each),
# beside sox decoding the same audio in the same run (the yardstick) and sox making the same
# Ogg Vorbis music of it (decoded, resampled, encoded: the floor of the work), RUNS times each
# in turn;
# prints min/median/max seconds per song and per minute of music, their ratio to the yardstick,
# and the largest difference between a note's source time and its tick x 10 (the rounding).
# Skips (status 77) without sox.
set -euo pipefail
build=$(cd "${1:?usage: measure-convert.sh BUILD [SONGS] [RUNS]}" && pwd)
songs=${2:-100}
runs=${3:-5}
tool=$build/game/kestrune-song
command -v sox > /dev/null || { echo "measure-convert: sox is not installed; skipped" >&2; exit 77; }
[ -x "$tool" ] || { echo "measure-convert: no $tool (build first)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=60

# One minute of music for each kind, linked into every song folder (decoded anew each time).
sox -n -r 48000 -c 2 -b 16 "$work/music.wav" synth $seconds pluck 220 synth $seconds sine amod 2 0
sox -n -r 44100 -c 2 -b 16 "$work/music.flac" synth $seconds pluck 330 synth $seconds sine amod 2 0

osu_chart() {  # $1 title
  printf 'osu file format v14\n[General]\nAudioFilename: music.wav\nMode: 3\n[Metadata]\n'
  printf 'Title:%s\nVersion:Bench\n[Difficulty]\nCircleSize:5\nOverallDifficulty:7\n' "$1"
  printf '[TimingPoints]\n1000,437.956204379562,4,1,0,100,1,0\n[HitObjects]\n'
  # Eighths of 137 BPM, whole milliseconds as osu! writes them.
  awk 'BEGIN { for (i = 0; i < 240; i++) printf "%d,192,%d,1,0,0:0:0:0:\n", 51 + 102 * (i % 5), 1000 + int(i * 218.978102189781 + 0.5) }'
}
sm_chart() {  # $1 title
  printf '#TITLE:%s;\n#MUSIC:music.flac;\n#OFFSET:-0.0123;\n#BPMS:0.000=137.300,64.000=180.500;\n' "$1"
  printf '#STOPS:32.000=0.333;\n#NOTES:\n pump-single:\n b:\n Hard:\n 8:\n 0,0,0,0,0:\n'
  # Triplet eighths, 6 rows a beat: times that fall between ticks.
  awk 'BEGIN { for (m = 0; m < 30; m++) { for (r = 0; r < 12; r++) { s = "00000"; s = substr(s, 1, (m + r) % 5) "1" substr(s, (m + r) % 5 + 2); print s } print (m < 29 ? "," : ";") } }'
}

mkdir -p "$work/Songs" "$work/game"
for ((i = 0; i < songs; i++)); do
  dir=$work/Songs/$(printf 'song%03d' "$i")
  mkdir -p "$dir"
  if ((i % 2 == 0)); then
    ln "$work/music.wav" "$dir/music.wav"
    osu_chart "Bench $i" > "$dir/bench.osu"
  else
    ln "$work/music.flac" "$dir/music.flac"
    sm_chart "Bench $i" > "$dir/bench.sm"
  fi
done

convert_once() {
  rm -rf "$work/game/Musics"
  "$tool" convert "$work/Songs" --game "$work/game" "$@" > "$work/report.txt" 2>&1 || true
}
sox_once() {
  for ((i = 0; i < songs; i++)); do
    dir=$work/Songs/$(printf 'song%03d' "$i")
    sox -q "$dir"/music.* -t null - 2> /dev/null
  done
}
sox_encode_once() {
  for ((i = 0; i < songs; i++)); do
    dir=$work/Songs/$(printf 'song%03d' "$i")
    sox -q "$dir"/music.* -r 44100 -C 5 "$work/encoded.ogg" 2> /dev/null
  done
}
elapsed() {  # runs the command, prints its wall seconds
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
stats() {  # min median max of the numbers on stdin
  sort -g | awk '{ v[NR] = $1 } END { printf "%.4f %.4f %.4f", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

: > "$work/convert.txt"; : > "$work/noplay.txt"; : > "$work/sox.txt"; : > "$work/ratio.txt"
: > "$work/encode.txt"; : > "$work/encode-ratio.txt"
for ((r = 0; r < runs; r++)); do
  c=$(elapsed convert_once)
  n=$(elapsed convert_once --no-play)
  s=$(elapsed sox_once)
  e=$(elapsed sox_encode_once)
  echo "$e" >> "$work/encode.txt"
  echo "$n / $e" | bc -l >> "$work/encode-ratio.txt"
  echo "$c" >> "$work/convert.txt"
  echo "$n" >> "$work/noplay.txt"
  echo "$s" >> "$work/sox.txt"
  echo "$n / $s" | bc -l >> "$work/ratio.txt"
done
grep -q "summary: $songs songs: $songs made and clean" "$work/report.txt" ||
  { echo "measure-convert: not every song converted cleanly:" >&2; tail -5 "$work/report.txt" >&2; exit 1; }
minutes=$(echo "$songs * $seconds / 60" | bc -l)
per() {  # $1 file, $2 divisor
  awk -v d="$2" '{ print $1 / d }' "$1" | stats
}
echo "$songs songs, $(printf '%.0f' "$minutes") minutes of music, $runs runs (min median max)"
printf 'convert (check bot included)  s/song %s   s/music minute %s\n' "$(per "$work/convert.txt" "$songs")" "$(per "$work/convert.txt" "$minutes")"
printf 'convert --no-play             s/song %s   s/music minute %s\n' "$(per "$work/noplay.txt" "$songs")" "$(per "$work/noplay.txt" "$minutes")"
printf 'sox decoding the same audio   s/song %s   s/music minute %s\n' "$(per "$work/sox.txt" "$songs")" "$(per "$work/sox.txt" "$minutes")"
printf 'sox making Ogg Vorbis of it   s/song %s   s/music minute %s\n' "$(per "$work/encode.txt" "$songs")" "$(per "$work/encode.txt" "$minutes")"
printf 'ratio convert --no-play / sox decoding %s\n' "$(stats < "$work/ratio.txt")"
printf 'ratio convert --no-play / sox encoding %s\n' "$(stats < "$work/encode-ratio.txt")"
largest=$(grep -o 'largest rounding [0-9.]* ms' "$work/report.txt" | awk '{ if ($3 > m) m = $3 } END { print m + 0 }')
echo "timing: largest difference between a note's source time and its tick x 10: $largest ms"
