#!/usr/bin/env bash
# short-song.sh SONG SECONDS -- cuts the music of the song folder SONG to about its first SECONDS
# (at the first Ogg page boundary from there, so the file stays whole and plays to its new end)
# and drops its ranking file. The folder's other files are left as they are; a play of it ends
# when the music does.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SONG SECONDS" >&2; exit 2; }
song=$1 seconds=$2
music="$song/music.ogg"
total=$(stat -c %s "$music")
length=$(tr -d '\r' < "$song/Setting.txt" | grep '^Time=' | tr -cd '0-9')
[ -n "$length" ] && [ "$length" -gt 0 ] || { echo "short-song: no Time= in $song/Setting.txt" >&2; exit 1; }
cut=$(( total * seconds / length ))
cut=$(grep -obUa OggS "$music" | cut -d: -f1 | awk -v c="$cut" '$1 >= c { print; exit }')
if [ -n "$cut" ]; then
  head -c "$cut" "$music" > "$music.cut"
  mv "$music.cut" "$music"
fi
rm -f "$song/rankdate.rnk"
