#!/usr/bin/env bash
# replay-repeat.sh BUILD [RUNS] -- plays the densest demo level (the last song's level 4) once
# through the game headless, with presses spread around its notes and judged at the press, so
# that the game keeps its replay; then plays that replay RUNS times (default 20) with
# `kestrune-song replay` and says whether every run reached the score and grades it keeps.
# Exits non-zero when one did not.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD [RUNS]" >&2; exit 2; }
build=$(cd "$1" && pwd)
runs=${2:-20}
runner="$build/tools/kestrune-run"
tool="$build/game/kestrune-song"
[ -x "$runner" ] && [ -x "$tool" ] || { echo "replay-repeat: build first" >&2; exit 2; }
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset KESTRUNE_MULTISAMPLE
dir=$(mktemp -d)
trap '[ -n "${KESTRUNE_KEEP:-}" ] || rm -rf "$dir"' EXIT
mkdir -p "$dir/Musics"
ln -s "$build/game/Date" "$dir/Date"
# The last demo song alone, so the select starts on it.
song=$(ls "$build/game/Musics" | tail -n 1)
cp -r "$build/game/Musics/$song" "$dir/Musics/"
printf 'judge_at=press\r\n' > "$dir/Options.txt"

# The title; the select, its intro skipped (the first key after is lost; F is harmless with one
# song), three levels on (level 4); play it. The play's first frame is script frame 663, its music
# starts 400 frames later; a tick is 0.6 frames.
{
  echo "90 tap Space"
  echo "200 tap L"
  echo "260 tap F"
  echo "280 tap K"
  echo "300 tap K"
  echo "320 tap K"
  echo "340 tap L"
  echo "385 tap L"
  tr -d '\r' < "$dir/Musics/$song/level4.txt" | tr -d '\t' | awk -F, '
    BEGIN { split("D F J K L", key, " "); x = 12345 }
    $2 >= 1 && $2 <= 5 {
      x = (x * 1103515245 + 12345) % 2147483648
      if (x % 11 == 0) next
      # Up to 4 ticks early or late.
      at = 1063 + ($1 + (x % 801) / 100.0 - 4.0) * 0.6
      hold = $3 > 0 ? $3 * 0.6 - 3 : 2
      printf "%.3f down %s\n", at, key[$2]
      printf "%d up %s\n", int(at + hold) + 1, key[$2]
    }' | sort -n -k1,1
  echo "7300 quit"
} > "$dir/script.txt"
"$runner" game --dir "$dir" "$dir/script.txt" > /dev/null 2>&1
replay=$(ls "$dir/Musics/$song"/replay4-*.txt 2>/dev/null | tail -n 1 || true)
[ -n "$replay" ] || { echo "replay-repeat: the play kept no replay" >&2; exit 1; }
stored=$(grep '^result ' "$replay")
echo "replay-repeat: $song level 4, kept: $stored"
same=0
for (( i = 1; i <= runs; i++ )); do
  out=$("$tool" replay "$replay" 2>&1) || true
  played=$(echo "$out" | grep '^played:' || true)
  if echo "$out" | grep -q 'reproduces the stored score: yes'; then same=$(( same + 1 )); fi
  echo "run $i: $played"
done
echo "replay-repeat: $same of $runs runs reached the kept score and grades"
[ "$same" -eq "$runs" ]
