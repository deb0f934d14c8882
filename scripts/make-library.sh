#!/usr/bin/env bash
# make-library.sh BUILD DIR COUNT [PACKED] -- a game folder DIR with COUNT generated song folders
# under DIR/Musics for trying and measuring the whole library: the demo songs' files linked in
# (hard links, so that ten thousand folders cost little room), each with its own Setting.txt.
# PACKED of them (default half) go in packs of 100, Musics/PackNNN/SongNNNNN; the rest lie
# directly under Musics. DIR/Date links the build's pictures and sounds.
set -euo pipefail
build=$(cd "$1" && pwd)
dir=$2
count=$3
packed=${4:-$((count / 2))}
demo="$build/game/Musics"
mkdir -p "$dir/Musics"
[ -e "$dir/Date" ] || ln -s "$build/game/Date" "$dir/Date"
mapfile -t sources < <(ls "$demo")
python3 - "$dir/Musics" "$demo" "$count" "$packed" "${sources[@]}" <<'PY'
import os, sys
root, demo, count, packed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
sources = sys.argv[5:]
words = ["Morning", "Comet", "Starlit", "River", "Neon", "Silent", "Paper", "Crystal", "Echo", "Velvet"]
for n in range(count):
    if n < packed:
        folder = os.path.join(root, "Pack%03d" % (n // 100), "Song%05d" % n)
    else:
        folder = os.path.join(root, "Song%05d" % n)
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(demo, sources[n % len(sources)])
    for name in os.listdir(source):
        if name in ("Setting.txt", "rankdate.rnk"):
            continue
        target = os.path.join(folder, name)
        if not os.path.exists(target):
            os.link(os.path.join(source, name), target)
    title = "%s %s %05d" % (words[n % 10], words[(n // 10) % 10], n)
    stars = [1 + n % 9, 1 + (n * 7) % 9, 1 + (n * 3) % 9, 0]
    lines = ["Title=" + title, "Composer=Composer %d" % (n % 37), "BPM=%d" % (90 + n % 120),
             "Time=%d" % (60 + n % 180), "Offset=0"]
    for s in stars:
        lines += ["Speed=10", "Star=%d" % s, "Clear=7000"]
    with open(os.path.join(folder, "Setting.txt"), "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
PY
